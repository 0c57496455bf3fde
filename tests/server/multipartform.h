#ifndef MULTIPARTFORM_H
#define MULTIPARTFORM_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A multipart/form-data body in the shape the client writes it: parts opened
// by "--" and the boundary, text values ended by a bare line feed, a file
// part and the value before the closing boundary ended by CR LF; a body may
// also end right after its last value, without closing boundary. Quotes and
// line breaks of a file name come as %22, %0D and %0A.
class MultipartForm
{
public:
    struct Part
    {
        QString name;
        QString fileName; // empty for a text field
        bool hasFileName = false;
        QString contentType;
        QByteArray data;
    };

    // False, with the reason, when the body is not such a form.
    bool parse(const QByteArray &contentType, const QByteArray &body, QString *error);

    const QList<Part> &parts() const { return m_parts; }
    QStringList names() const;
    QByteArray value(const QString &name) const;
    const Part *part(const QString &name) const;
    // Whether the body ended with the closing boundary.
    bool closed() const { return m_closed; }

private:
    bool parsePart(const QByteArray &raw, bool last, bool closing, QString *error);

    QList<Part> m_parts;
    bool m_closed = false;
};

#endif // MULTIPARTFORM_H
