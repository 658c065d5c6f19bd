// A whole `grivo-cli plan` of the largest book (about 30,000 entries), timed as whole
// processes: wall time and CPU time (user + system) of each run, medians over interleaved runs.
// Given another grivo-cli (an earlier build), both are run in turn, A B A B ..., and the
// ratio of each pair is given with its median, so that the comparison holds while the
// machine's speed drifts.
//
//   build/bench/cli_plan [OTHER_GRIVO_CLI]

#include "largest_tune.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 21;

struct Run {
    double wall_ms = 0, cpu_ms = 0;
    bool ok = false;
};

// One process: `cli plan midi`, its outputs to /dev/null.
Run run_plan(const std::string& cli, const std::string& midi) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(cli.c_str(), cli.c_str(), "plan", midi.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Run r;
    int status = 0;
    rusage usage{};
    if (pid <= 0 || wait4(pid, &status, 0, &usage) != pid) return r;
    r.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    r.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Lines the plan prints: its entries and three texts.
long plan_lines(const std::string& cli, const std::string& midi, const fs::path& folder) {
    const std::string out = (folder / "plan.txt").string();
    const std::string command = "'" + cli + "' plan '" + midi + "' > '" + out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return -1;
    std::ifstream in(out);
    long n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path folder =
        fs::temp_directory_path() / ("grivo-bench-cli-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string midi = (folder / "grand.mid").string();
    std::ofstream(midi, std::ios::binary) << grivo::bench::largest_tune();
    std::vector<std::string> clis = {GRIVO_CLI_PATH};
    if (argc > 1) clis.push_back(argv[1]);

    const long lines = plan_lines(clis[0], midi, folder);
    if (lines < 3) {
        std::fprintf(stderr, "cli_plan: %s plan failed\n", clis[0].c_str());
        fs::remove_all(folder);
        return 1;
    }
    std::printf("cli_plan: the largest book, %ld entries\n", lines - 3);
    for (const std::string& cli : clis)
        run_plan(cli, midi); // warm-up: the files in the page cache
    std::vector<std::vector<double>> wall(clis.size()), cpu(clis.size());
    std::vector<double> ratios;
    for (int i = 0; i < kRuns; ++i) {
        std::vector<Run> pair;
        for (std::size_t c = 0; c < clis.size(); ++c) {
            const Run r = run_plan(clis[c], midi);
            if (!r.ok) {
                std::fprintf(stderr, "cli_plan: %s plan failed\n", clis[c].c_str());
                fs::remove_all(folder);
                return 1;
            }
            wall[c].push_back(r.wall_ms);
            cpu[c].push_back(r.cpu_ms);
            pair.push_back(r);
        }
        if (pair.size() == 2) ratios.push_back(pair[0].wall_ms / pair[1].wall_ms);
    }
    for (std::size_t c = 0; c < clis.size(); ++c)
        std::printf("cli_plan: %s: %d runs, wall median %.1f ms (min %.1f, max %.1f), cpu median "
                    "%.1f ms\n",
                    clis[c].c_str(), kRuns, median(wall[c]),
                    *std::min_element(wall[c].begin(), wall[c].end()),
                    *std::max_element(wall[c].begin(), wall[c].end()), median(cpu[c]));
    if (!ratios.empty())
        std::printf("cli_plan: wall ratio this / other, pair by pair: median %.3f\n",
                    median(ratios));
    fs::remove_all(folder);
    return 0;
}
