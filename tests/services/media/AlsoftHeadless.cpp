/*
 * Writes an OpenAL Soft config into a directory named after the process id and sets the
 * environment to use it, all while the global wave path is initialised.
 */
#include "AlsoftHeadless.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace mediatest {

namespace {

std::string writeConfig() {
    const std::string dir = "/tmp/rc-alsoft-" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    const std::string wave = dir + "/out.wav";
    const std::string conf = dir + "/alsoft.conf";
    std::ofstream out(conf);
    out << "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\nsample-type = int16\n"
        << "[wave]\nfile = " << wave << "\n";
    // Flushes the config before the environment variables point to it.
    out.close();
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    return wave;
}

// Runs at load time, before any test opens a device.
const std::string g_wave = writeConfig();

}  // namespace

const std::string& alsoftWaveFile() {
    return g_wave;
}

}  // namespace mediatest
