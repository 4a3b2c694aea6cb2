#include "ZELVServerAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(ZELVServerAddress, CentralServerWithAllParts) {
    ZELVServerAddress a;
    ASSERT_TRUE(ZELVServerAddress::Parse(QStringLiteral("kelmar://ops:s%40cret@db.local:6543/vault"), &a));
    EXPECT_EQ(a.host, QStringLiteral("db.local"));
    EXPECT_EQ(a.port, 6543);
    EXPECT_EQ(a.user, QStringLiteral("ops"));
    EXPECT_EQ(a.password, QStringLiteral("s@cret"));
    EXPECT_EQ(a.database, QStringLiteral("vault"));
    EXPECT_TRUE(a.IsCentral());
    EXPECT_FALSE(a.Display().contains(QStringLiteral("cret")));
}

TEST(ZELVServerAddress, DefaultPortAndNoDatabase) {
    ZELVServerAddress a;
    ASSERT_TRUE(ZELVServerAddress::Parse(QStringLiteral("kelmar://ops@127.0.0.1"), &a));
    EXPECT_EQ(a.port, 5432);
    EXPECT_TRUE(a.database.isEmpty());
}

TEST(ZELVServerAddress, FileAndEmptyForms) {
    ZELVServerAddress a;
    ASSERT_TRUE(ZELVServerAddress::Parse(QStringLiteral("kelmar:///var/lib/kelmar/../kelmar/site.db"), &a));
    EXPECT_TRUE(a.IsFile());
    EXPECT_EQ(a.filePath, QStringLiteral("/var/lib/kelmar/site.db"));
    ASSERT_TRUE(ZELVServerAddress::Parse(QStringLiteral("  "), &a));
    EXPECT_TRUE(a.IsEmpty());
}

TEST(ZELVServerAddress, SchemaIsAnOptionOfTheCentralForm) {
    struct Row {
        const char* text;
        const char* schema;  // as parsed
        const char* display; // as shown
    };
    const Row rows[] = {
        {"kelmar://ops@db.local/vault", "", "kelmar://ops@db.local:5432/vault"},
        {"kelmar://ops@db.local/vault?schema=site_a", "site_a",
         "kelmar://ops@db.local:5432/vault?schema=site_a"},
        {"kelmar://db.local?schema=Site%20%22B%22%3B%26x", "Site \"B\";&x",
         "kelmar://db.local:5432?schema=Site \"B\";&x"},
    };
    for (const Row& row : rows) {
        ZELVServerAddress a;
        ASSERT_TRUE(ZELVServerAddress::Parse(QString::fromUtf8(row.text), &a)) << row.text;
        EXPECT_EQ(a.schema, QString::fromUtf8(row.schema)) << row.text;
        EXPECT_EQ(a.SchemaOrDefault(), a.schema.isEmpty() ? QStringLiteral("public") : a.schema);
        EXPECT_EQ(a.Display(), QString::fromUtf8(row.display));
    }
    // Not for files (nor a bare "?" in a file name), not empty, not twice, not
    // longer than the server keeps, and no other options.
    const char* bad[] = {
        "kelmar:///var/lib/kelmar/site.db?schema=a",
        "kelmar:///var/lib/what?.db",
        "kelmar://host/db?schema=",
        "kelmar://host/db?schema=a&schema=b",
        "kelmar://host/db?scheme=a",
        "kelmar://host/db?schema=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
    for (const char* text : bad) {
        ZELVServerAddress a;
        QString error;
        EXPECT_FALSE(ZELVServerAddress::Parse(QString::fromUtf8(text), &a, &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

TEST(ZELVServerAddress, BadAddressesAreRefusedAndLeaveTargetAlone) {
    const char* bad[] = {"http://host:1", "kelmar://host:99999", "kelmar://host:0", "kelmar://",
                         "kelmar:relative.db", "kelmar://u@host/a/b", "kelmar:///", "not a url at all"};
    for (const char* text : bad) {
        ZELVServerAddress a;
        a.host = QStringLiteral("keep");
        QString error;
        EXPECT_FALSE(ZELVServerAddress::Parse(QString::fromUtf8(text), &a, &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
        EXPECT_EQ(a.host, QStringLiteral("keep")) << text;
    }
}

TEST(ZELVServerAddress, ErrorTextNeverShowsThePassword) {
    ZELVServerAddress a;
    QString error;
    EXPECT_FALSE(ZELVServerAddress::Parse(QStringLiteral("kelmar://ops:TopSecret1@ho st:12"), &a, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains(QStringLiteral("TopSecret1"))) << error.toStdString();
}

} // namespace
