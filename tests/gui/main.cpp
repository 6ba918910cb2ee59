#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstring>

#include "tests/gui/AnotherCopy.h"

// One application object for every window test, created before any widget exists.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A program folder that cannot be written sends the settings to the user's folder: never the
    // real one of whoever runs the tests.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("LOCALAPPDATA", QDir::toNativeSeparators(config.path()).toLocal8Bit());
    QApplication app(argc, argv);
    // The folder from Qt's arguments, which are UTF-8 on every system: Windows gives argv in its ANSI
    // code page, and the tests' folder name has an "ñ".
    if (argc == 3 && std::strcmp(argv[1], kAnotherCopyOption) == 0)
        return RunAnotherCopy(QCoreApplication::arguments().at(2).toStdString());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
