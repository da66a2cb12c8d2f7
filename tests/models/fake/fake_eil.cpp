// A stand-in for the interval-linkage program in the tests: run in the folder of the input
// files with no arguments, it checks that FileStart.txt is there, reads the number of traits
// and their means from stat.txt and writes out.out as the program does: five hypotheses,
// each an "LH" line and a "Final" block of estimates, then the statistic line. Every
// genotype mean it writes is the trait's mean from stat.txt (+0, +1, +2 for the three
// genotypes), so a test can check that the shift is taken off again.
//
// What it does depends on the name it is started under (tests link it under other names):
//   ...hang...    never ends (until it is stopped)
//   ...linger...  writes an unfinished out.out, goes on for a while, then writes it whole
//   otherwise     writes out.out and ends.
// It also leaves ran.txt with its argument count and working folder.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Output(int traits, const std::vector<double>& means) {
    const int n = traits == 2 ? 15 : 8;
    std::ostringstream out;
    out << "Interval linkage\r\n\r\n";
    for (int h = 0; h < 5; ++h) {
        char line[128];
        std::snprintf(line, sizeof line, "LH hypothesis %d: LH=%.6f; iterations 12\r\n", h, 1.0 / (h + 2));
        out << line << "some text\r\nFinal estimates\r\n";
        for (int e = 0; e < n; ++e) {
            double v = 0.25 + h;  // frequencies, variances, ...
            const int t = (e - 1) / 3;
            if (e >= 1 && t < traits && e <= 3 * traits) v = means[static_cast<size_t>(t)] + (e - 1) % 3;
            std::snprintf(line, sizeof line, "%.7f\r\n", v);
            out << line;
        }
        out << "\r\n";
    }
    out << "2*ln(hyp1/hyp0)= 3.2500\r\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string self = argv[0];
    {
        char cwd[4096] = {};
        std::ofstream ran("ran.txt");
        ran << argc << "\n" << (getcwd(cwd, sizeof cwd) != nullptr ? cwd : "") << "\n";
    }
    if (self.find("hang") != std::string::npos)
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    if (!std::ifstream("FileStart.txt")) return 2;
    std::ifstream stat("stat.txt");
    int traits = 0;
    std::string codes;
    stat >> traits;
    std::getline(stat, codes);
    std::getline(stat, codes);
    std::vector<double> means(2, 0.0);
    for (int t = 0; t < traits && t < 2; ++t) stat >> means[static_cast<size_t>(t)];
    const std::string text = Output(traits, means);
    if (self.find("linger") != std::string::npos) {
        {
            std::ofstream out("out.out", std::ios::binary);
            out << text.substr(0, text.find("Final"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    std::ofstream out("out.out", std::ios::binary);
    out << text;
    return 0;
}
