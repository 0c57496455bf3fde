#ifndef NOTICEDIALOG_H
#define NOTICEDIALOG_H

#include "qbasedialog.h"

class QLabel;
class QToolButton;
class ToolHost;

// A small always-on-top popup in the bottom-right corner of the desktop that
// announces one broadcast notice and opens its web page on request.
class NoticeDialog : public QBaseDialog
{
    Q_OBJECT

public:
    explicit NoticeDialog(ToolHost &host);

    void setSubjectAndContent(const QString &subject, const QDateTime &time, const QString &content,
                              const QString &iconUrl, const QString &noticeUrl);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void onIconReady();
    void onclicked();
    void onOpenNoticeUrlByToken();

private:
    ToolHost &m_host;
    bool m_awaitingToken = false;
    QString m_noticeUrl;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_subjectLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    QLabel *m_dateLabel = nullptr;
    QToolButton *m_viewButton = nullptr;
};

#endif // NOTICEDIALOG_H
