#ifndef MULTIPARTFORM_H
#define MULTIPARTFORM_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A multipart/form-data body in the shape the client writes it: parts opened
// by "--" and the boundary, text values ended by a bare line feed, a file
// part ended by CR LF and the closing boundary; a body may also end right
// after its last value, without closing boundary.
class MultipartForm
{
public:
    struct Part
    {
        QString name;
        QString fileName; // empty for a text field
        QString contentType;
        QByteArray data;
    };

    // False, with the reason, when the body is not such a form.
    bool parse(const QByteArray &contentType, const QByteArray &body, QString *error);

    const QList<Part> &parts() const { return m_parts; }
    QStringList names() const;
    QByteArray value(const QString &name) const;
    const Part *part(const QString &name) const;

private:
    bool parsePart(const QByteArray &raw, bool last, QString *error);

    QList<Part> m_parts;
};

#endif // MULTIPARTFORM_H
