#pragma once

#include <QString>

// A Kelmar Server address as given on the command line or in ZELVDEFAULTSERVER:
//   kelmar://user:password@host:port[/database][?schema=name]
//                                                 central PostgreSQL server
//   kelmar:///absolute/path.db                    a given SQLite file
// An empty address means the embedded database in the user's data folder.
struct ZELVServerAddress {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;   // central server only; empty = the login's default
    QString schema;     // central server only; empty = public
    QString filePath;   // embedded file only

    bool IsEmpty() const { return host.isEmpty() && filePath.isEmpty(); }
    bool IsFile() const { return !filePath.isEmpty(); }
    bool IsCentral() const { return !host.isEmpty(); }
    // The schema the Kelmar tables live in on a central server.
    QString SchemaOrDefault() const { return schema.isEmpty() ? QStringLiteral("public") : schema; }

    // Parses text; on failure returns false with a one-line reason and leaves
    // *out untouched. Empty text parses to an empty address.
    static bool Parse(const QString& text, ZELVServerAddress* out, QString* error = nullptr);
    // The address back as text, without the password (for logs and titles).
    QString Display() const;
};
