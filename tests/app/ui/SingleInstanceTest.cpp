// One instance per user: a second start hands its files over and the
// running one receives them, also when they arrive before it looks.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#include "UiTestSupport.h"
#include "app/ui/SingleInstance.h"

namespace kl {
namespace {

class Instances : public ::testing::Test {
protected:
    QString socket() const { return folder.filePath("kinlore.socket"); }
    QTemporaryDir folder;
};

TEST_F(Instances, ASecondStartHandsItsFilesToTheRunningOne) {
    SingleInstance running(socket());
    ASSERT_TRUE(running.listen());
    std::vector<QStringList> received;
    QObject::connect(&running, &SingleInstance::filesReceived, [&](const QStringList& files) { received.push_back(files); });

    SingleInstance second(socket());
    ASSERT_TRUE(second.handOff({"/data/My Tree.gedpkg", "/data/new\nline.ged"}));
    ASSERT_TRUE(test::spinUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0], (QStringList{"/data/My Tree.gedpkg", "/data/new\nline.ged"}));

    // A start without files only asks the running one to come forward.
    ASSERT_TRUE(SingleInstance(socket()).handOff({}));
    ASSERT_TRUE(test::spinUntil([&] { return received.size() == 2; }));
    EXPECT_TRUE(received[1].isEmpty());
}

// A file manager's start names a file whose name is not UTF-8: the running
// instance receives the bytes that name it.
TEST_F(Instances, ANameThatIsNotUTF8ArrivesAsItsBytes) {
    SingleInstance running(socket());
    ASSERT_TRUE(running.listen());
    std::vector<QByteArrayList> received;
    QObject::connect(&running, &SingleInstance::pathsReceived,
                     [&](const QByteArrayList& files) { received.push_back(files); });
    const std::string name = "/data/bad\xff\xfe.ged";
    ASSERT_TRUE(SingleInstance(socket()).handOff({name, "/data/Tree.gedpkg"}));
    ASSERT_TRUE(test::spinUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0], (QByteArrayList{QByteArray::fromStdString(name), "/data/Tree.gedpkg"}));
}

// A quit's review asks, before it ends the program, for what was handed
// over that the event loop has not taken in: each hand-off whose sender
// has ended is received at once, in the order they came, and only once.
TEST_F(Instances, WhatWasHandedOverIsTakenInAtOnceWithoutTheLoop) {
    SingleInstance running(socket());
    ASSERT_TRUE(running.listen());
    std::vector<QStringList> received;
    QObject::connect(&running, &SingleInstance::filesReceived, [&](const QStringList& files) { received.push_back(files); });
    ASSERT_TRUE(SingleInstance(socket()).handOff({"/data/First.gedpkg"}));
    ASSERT_TRUE(SingleInstance(socket()).handOff({"/data/Second.gedpkg"}));
    running.takeInWaiting();
    EXPECT_EQ(received, (std::vector<QStringList>{{"/data/First.gedpkg"}, {"/data/Second.gedpkg"}}));
    running.takeInWaiting();
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(Instances, WithoutARunningInstanceNothingIsHandedOff) {
    EXPECT_FALSE(SingleInstance(socket()).handOff({"/a.ged"}, 200));
}

TEST_F(Instances, ASocketLeftByADeadInstanceIsReplaced) {
    std::ofstream(socket().toStdString()) << "stale";
    SingleInstance running(socket());
    EXPECT_TRUE(running.listen());
    EXPECT_TRUE(SingleInstance(socket()).handOff({"/a.ged"}));
}

TEST(InstanceSocket, IsPerUser) {
    const QString path = SingleInstance::defaultSocketPath();
    EXPECT_TRUE(path.endsWith("kinlore-ii.socket") || path.contains("kinlore-ii-")) << path.toStdString();
}

}  // namespace
}  // namespace kl
