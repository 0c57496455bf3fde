#include "userdatabase.h"

#include "datalog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

QString UserDatabase::connectionName()
{
    return QStringLiteral("velmor.user");
}

QSqlDatabase UserDatabase::connection(bool open)
{
    return QSqlDatabase::database(connectionName(), open);
}

bool UserDatabase::exec(QSqlQuery &query, const QString &statement)
{
    if (query.exec(statement))
        return true;
    logFailure(query);
    return false;
}

void UserDatabase::logFailure(const QSqlQuery &query)
{
    // Values stay out: they can be message text.
    qCWarning(lcData).noquote() << "statement failed:" << query.lastQuery() << "|" << query.lastError().text();
}

UserDatabase::UserDatabase(QObject *parent)
    : QObject(parent)
{
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setTimerType(Qt::PreciseTimer);
    m_batchTimer.setInterval(batchCommitDelay);
    connect(&m_batchTimer, &QTimer::timeout, this, &UserDatabase::commitWrites);
    // Batched writes reach the file before the program ends.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &UserDatabase::commitWrites);
    connect(LocalDatabase::watch(), &LocalDatabase::failed, this, &UserDatabase::onFailure);
}

UserDatabase::~UserDatabase()
{
    close();
    if (m_database.isValid()) {
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName());
    }
}

LocalDatabase::Result UserDatabase::open(const QString &path)
{
    close();
    // A handle of our own is pointed at the file again rather than registered
    // anew, which would pull the connection from under its open queries.
    if (!m_database.isValid())
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
    const LocalDatabase::Result opened = LocalDatabase::open(m_database, path);
    m_failureBaseline = LocalDatabase::failureCount();
    m_failureReported = false;
    return opened;
}

void UserDatabase::close()
{
    commitWrites();
    // A transaction left open by a caller must not keep the next file's
    // writes from committing.
    if (m_transactionDepth > 0 && m_database.isOpen())
        m_database.commit();
    m_transactionDepth = 0;
    m_preparedQueries.clear();
    // The log goes back into the file, which is then whole by itself.
    LocalDatabase::close(m_database);
}

void UserDatabase::onFailure(int code, const QString &message)
{
    Q_UNUSED(code)
    if (m_failureReported || !m_database.isOpen() || LocalDatabase::failureCount() <= m_failureBaseline)
        return;
    m_failureReported = true;
    emit writeFailed(message);
}

QSqlQuery *UserDatabase::preparedQuery(const QString &statement)
{
    QString failure;
    QSqlQuery *query = keptQuery(statement, &failure);
    if (!query && !failure.isEmpty())
        qCWarning(lcData).noquote() << "statement failed:" << statement << "|" << failure;
    return query;
}

QSqlQuery *UserDatabase::keptQuery(const QString &statement, QString *failure)
{
    if (!m_database.isOpen())
        return nullptr;
    std::shared_ptr<QSqlQuery> &query = m_preparedQueries[statement];
    if (!query) {
        auto prepared = std::make_shared<QSqlQuery>(m_database);
        prepared->setForwardOnly(true);
        if (!prepared->prepare(statement)) {
            *failure = prepared->lastError().text();
            m_preparedQueries.remove(statement);
            return nullptr;
        }
        query = std::move(prepared);
    }
    // A read left open would pin its snapshot and keep the log from being
    // checkpointed.
    query->finish();
    return query.get();
}

namespace {

bool bindAndExec(QSqlQuery &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    return query.exec();
}

} // namespace

bool UserDatabase::runStatement(UserDatabase *database, const QString &statement, const QVariantList &values,
                                const std::function<void(QSqlQuery &)> &read)
{
    const auto bindAndRead = [&](QSqlQuery &query) {
        if (!bindAndExec(query, values))
            return false;
        if (read)
            read(query);
        query.finish();
        return true;
    };
    const bool whole = statement.count(QLatin1Char('?')) == values.size();
    QString ignored;
    if (QSqlQuery *kept = database && whole ? database->keptQuery(statement, &ignored) : nullptr) {
        if (bindAndRead(*kept))
            return true;
    }
    // Only the last chance's failure is logged: the kept copy fails the same.
    QSqlQuery fresh(connection());
    if (fresh.prepare(statement) && bindAndRead(fresh))
        return true;
    qCWarning(lcData).noquote() << "statement failed:" << statement << "|" << fresh.lastError().text();
    return false;
}

bool UserDatabase::bindAndRun(QSqlQuery &query, const QVariantList &values)
{
    if (bindAndExec(query, values))
        return true;
    logFailure(query);
    return false;
}

bool UserDatabase::transaction()
{
    if (!m_database.isOpen())
        return false;
    if (m_transactionDepth == 0 && !m_batchOpen && !m_database.transaction())
        return false;
    ++m_transactionDepth;
    return true;
}

bool UserDatabase::commit()
{
    if (!m_database.isOpen() || m_transactionDepth == 0)
        return false;
    if (--m_transactionDepth > 0 || m_batchOpen)
        return true;
    return m_database.commit();
}

void UserDatabase::batchWrites()
{
    if (m_batchOpen || !m_database.isOpen())
        return;
    // The write lock is taken at once: a batch a look-up opens (a burst of
    // notices) would otherwise read a snapshot that another connection's
    // commit can leave behind, and its first write would then fail. A file
    // that cannot be written gets the plain transaction it always had.
    if (m_transactionDepth == 0 && !QSqlQuery(m_database).exec(QStringLiteral("BEGIN IMMEDIATE"))
        && !m_database.transaction())
        return;
    m_batchOpen = true;
    m_batchTimer.start();
}

void UserDatabase::commitWrites()
{
    m_batchTimer.stop();
    if (!m_batchOpen)
        return;
    m_batchOpen = false;
    if (m_transactionDepth == 0 && m_database.isOpen() && !m_database.commit())
        qCWarning(lcData).noquote() << "commit failed:" << m_database.lastError().text();
}
