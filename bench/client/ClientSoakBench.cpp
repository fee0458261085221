// Soak: `driver client --cycles 20` against localservice, both as processes
// (the programs of this build). The driver enters and leaves the local room
// 20 times in one login and prints what the process holds after each cycle;
// the bench prints those lines and reports the first and last cycle and the
// growth per cycle as counters. Flat means nothing is kept per entry.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Measures a client from outside by running two child processes and reading what they print. A
// ports file in a temporary directory tells both where to meet. The service starts first and has
// to report itself ready, then the client runs to its end, and only after that is the service
// interrupted and reaped. Each child's standard output goes to a log file, and the client's
// resource lines are parsed from there into Cycle records, from which the counters are computed.
extern char** environ;

namespace {

constexpr int kCycles = 20;

// A file that cannot be opened reads as an empty string, so the caller may poll a log before the
// child has created it.
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts args[0], which is taken as a path and not looked up in PATH, with its standard output in
// out and its errors discarded. O_TRUNC empties a log left by an earlier run. Returns -1 when the
// start fails, otherwise a pid the caller has to wait for.
pid_t spawn(const std::vector<std::string>& args, const std::string& out) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // These pointers borrow the strings in args, which stay alive until posix_spawn has returned;
    // the list must end in a null.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return rc == 0 ? pid : -1;
}

struct Cycle {
    long threads = 0, fds = 0, rssKb = 0;
};

void BM_ClientSoak(benchmark::State& state) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // literal.
    char pattern[] = "/tmp/rc-soak-XXXXXX";
    const std::string dir = ::mkdtemp(pattern) ? pattern : "/tmp";
    const std::string ports = dir + "/ports.json";
    {
        // The block closes the stream, so the file is complete on disk before the service is told
        // to read it.
        std::ofstream p(ports);
        const std::string w = "http://127.0.0.1:28080";
        p << "{\"account\":{\"port\":28001},\"room\":{\"port\":28100},\"push\":{\"port\":28500},"
          << "\"media\":{\"port\":28700},\"web\":{\"port\":28080,\"extraPorts\":[28810,28807],"
          << "\"hosts\":{\"list\":\"" << w << "\",\"content\":\"" << w << "\",\"mobile\":\"" << w
          << "\",\"mobileHallInfo\":\"http://127.0.0.1:28810\",\"address\":"
          << "\"http://127.0.0.1:28807\",\"payServer\":\"" << w << "\",\"gift\":\"" << w
          << "\",\"isp\":\"" << w << "\",\"update\":\"" << w << "\",\"statistics\":\"" << w
          << "\",\"passport\":\"" << w << "\",\"client\":\"" << w << "\",\"picture\":\"" << w
          << "\"}}}\n";
    }
    const std::string serviceLog = dir + "/service.log", clientLog = dir + "/client.log";
    const pid_t service = spawn({RC_LOCALSERVICE, "--config", ports}, serviceLog);
    if (service < 0) {
        state.SkipWithError("localservice did not start");
        return;
    }
    // Looks for the ready line every 100 ms, at most 300 times, so about 30 seconds.
    for (int i = 0; i < 300 && readAll(serviceLog).find("localservice ready") == std::string::npos;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<Cycle> cycles;
    for (auto _ : state) {
        const pid_t client = spawn({RC_DRIVER, "--config", ports, "client", "--home", dir + "/home",
                                    "--cycles", std::to_string(kCycles)},
                                   clientLog);
        int status = 0;
        // After a failed start client is -1, and waitpid(-1) would wait for any child, here the
        // service, which is still running.
        if (client > 0) ::waitpid(client, &status, 0);
        std::istringstream lines(readAll(clientLog));
        std::string line;
        while (std::getline(lines, line)) {
            Cycle c;
            int n = 0;
            // A line counts as a cycle only if all four numbers are read; n is there to be matched
            // and is not kept.
            if (std::sscanf(line.c_str(), "resources cycle=%d threads=%ld fds=%ld rssKb=%ld", &n,
                            &c.threads, &c.fds, &c.rssKb) == 4) {
                std::printf("%s\n", line.c_str());
                cycles.push_back(c);
            } else if (line.rfind("resources before-login", 0) == 0 ||
                       line.rfind("resources after-logout", 0) == 0 ||
                       line.rfind("client ", 0) == 0) {
                std::printf("%s\n", line.c_str());
            }
        }
    }
    ::kill(service, SIGINT);
    ::waitpid(service, nullptr, 0);
    // Growth needs two points, and a single cycle would make span zero.
    if (cycles.size() < 2) {
        state.SkipWithError("the client printed no cycles");
        return;
    }
    const Cycle& first = cycles.front();
    const Cycle& last = cycles.back();
    // Steps between cycles, not cycles: 20 lines give 19.
    const double span = double(cycles.size() - 1);
    state.counters["cycles"] = double(cycles.size());
    state.counters["threads_first"] = double(first.threads);
    state.counters["threads_last"] = double(last.threads);
    state.counters["fds_first"] = double(first.fds);
    state.counters["fds_last"] = double(last.fds);
    state.counters["rss_kB_first"] = double(first.rssKb);
    state.counters["rss_kB_last"] = double(last.rssKb);
    state.counters["rss_kB_per_cycle"] = double(last.rssKb - first.rssKb) / span;
    // From the second cycle on: the first one also pays for what is made once
    // (decoders, the sound device, the reconnection's first run).
    const Cycle& second = cycles[1];
    // Second to last is one step fewer, 18 for 20 cycles; with just two cycles there is no step
    // left, hence the 0.
    state.counters["rss_kB_per_cycle_after_first"] =
        cycles.size() > 2 ? double(last.rssKb - second.rssKb) / double(cycles.size() - 2) : 0;
}

// One iteration already holds all the cycles. Real time is used because the work happens in the
// children, whose CPU time is not this process's.
BENCHMARK(BM_ClientSoak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
