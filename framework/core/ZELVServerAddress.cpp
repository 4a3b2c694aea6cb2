#include "ZELVServerAddress.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

bool ZELVServerAddress::Parse(const QString& text, ZELVServerAddress* out, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        *out = ZELVServerAddress();
        return true;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    // QUrl's own error text quotes the whole address, password included: never pass it on.
    if (!url.isValid())
        return fail(QStringLiteral("Invalid server address: expected kelmar://user:password@host:port or kelmar:///path/file.db"));
    if (url.scheme().compare(QLatin1String("kelmar"), Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("Server address must start with kelmar://"));

    ZELVServerAddress a;
    if (url.host().isEmpty()) {
        const QString path = url.path(QUrl::FullyDecoded);
        if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.endsWith(QLatin1Char('/')))
            return fail(QStringLiteral("A database file address needs an absolute path (kelmar:///path/file.db)"));
        if (!url.userName().isEmpty() || url.port() != -1)
            return fail(QStringLiteral("A database file address takes no user or port"));
        // A "?" in a file name must be written %3F; anything after a bare one
        // would otherwise be dropped and another file opened.
        if (url.hasQuery())
            return fail(QStringLiteral("A database file address takes no options (write a \"?\" in "
                                       "the file name as %3F)"));
        a.filePath = QDir::cleanPath(path);
    } else {
        a.host = url.host(QUrl::FullyDecoded);
        const int port = url.port(5432);
        if (port <= 0 || port > 65535)
            return fail(QStringLiteral("Invalid port in server address"));
        a.port = port;
        a.user = url.userName(QUrl::FullyDecoded);
        a.password = url.password(QUrl::FullyDecoded);
        QString db = url.path(QUrl::FullyDecoded);
        while (db.startsWith(QLatin1Char('/')))
            db.remove(0, 1);
        if (db.contains(QLatin1Char('/')))
            return fail(QStringLiteral("Invalid database name in server address"));
        a.database = db;
        const QUrlQuery query(url);
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (key != QLatin1String("schema"))
                return fail(
                    QStringLiteral("Unknown option \"%1\" in server address (known: schema)")
                        .arg(key));
            // The server cuts longer names to 63 bytes, which could name another schema.
            if (value.isEmpty() || value.toUtf8().size() > 63 || value.contains(QChar(0)))
                return fail(QStringLiteral("The schema in a server address must be 1 to 63 bytes"));
            if (!a.schema.isEmpty())
                return fail(QStringLiteral("The schema is given twice in the server address"));
            a.schema = value;
        }
    }
    *out = a;
    return true;
}

QString ZELVServerAddress::Display() const {
    if (IsFile())
        return QStringLiteral("kelmar://") + filePath;
    if (IsCentral()) {
        QString s = QStringLiteral("kelmar://");
        if (!user.isEmpty())
            s += user + QLatin1Char('@');
        s += host + QLatin1Char(':') + QString::number(port);
        if (!database.isEmpty())
            s += QLatin1Char('/') + database;
        if (!schema.isEmpty())
            s += QStringLiteral("?schema=") + schema;
        return s;
    }
    return QStringLiteral("(embedded)");
}
