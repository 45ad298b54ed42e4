// The synthesiser without its data: a program of its own, since the synthesiser is set up once
// per process.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "sound/calls.h"
#include "sound/synth.h"

namespace {

TEST(Synth, WithoutItsDataItSaysSo) {
    QTemporaryDir empty;
    qputenv("ESPEAK_DATA_PATH", QDir(empty.path()).absolutePath().toLocal8Bit());
    sound::Synth synth;
    EXPECT_NE(synth.open(), QString{});
    EXPECT_TRUE(synth.say(sound::lap_call(1, 1)).empty());
}

}  // namespace
