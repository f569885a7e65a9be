/*
 * Checks that string lists written by one instance come back from the file as lists with the same
 * entries in another, and that a removed key comes back invalid.
 */
#include "platform/desktop/SettingsUserDefaults.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace quillorbit;

TEST(SettingsUserDefaults, ListsKeepTheirTypeAcrossInstances) {
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.ini");
    // A one-entry list is easily read back from an INI file as a plain string, and a comma
    // separates entries there, so the samples hold both cases.
    const QStringList one{"/home/u/a b.png"};
    const QStringList two{"/x,y.png", "/z.png"};
    {
        // The inner scope destroys the writer before the file is read again.
        SettingsUserDefaults defaults(path);
        defaults.setValue("Product.One.v1", one);
        defaults.setValue("Product.Two.v1", two);
        defaults.setValue("Product.Empty.v1", QStringList());
        defaults.setValue("gone", 3);
        defaults.remove("gone");
    }
    // A fresh instance reads the file, not a cache.
    const SettingsUserDefaults reread(path);
    EXPECT_EQ(reread.value("Product.One.v1").typeId(), QMetaType::QVariantList);
    EXPECT_EQ(reread.value("Product.One.v1").toStringList(), one);
    EXPECT_EQ(reread.value("Product.Two.v1").toStringList(), two);
    EXPECT_EQ(reread.value("Product.Empty.v1").typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(reread.value("Product.Empty.v1").toList().isEmpty());
    EXPECT_FALSE(reread.value("gone").isValid());
}
