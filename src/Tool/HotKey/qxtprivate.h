#ifndef QXTPRIVATE_H
#define QXTPRIVATE_H

// Base of a private part: keeps the pointer back to the public object that
// owns it.
template <typename Public>
class QxtPrivate
{
public:
    virtual ~QxtPrivate() = default;

    void setPublic(Public *object) { m_public = object; }

protected:
    Public &qxt_p() { return *m_public; }
    const Public &qxt_p() const { return *m_public; }

private:
    Public *m_public = nullptr;
};

#endif // QXTPRIVATE_H
