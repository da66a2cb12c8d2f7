// Generator of the bundled marker example (examples/markers.txt, examples/markers_map.txt):
// the 40 pedigrees of the example table (examples/example.txt, same individuals, parents,
// sexes and probands), a standardised trait "Zscore" and 20 diallelic markers, ten on each
// of two chromosomes in two blocks of five markers in strong linkage disequilibrium. A
// fixed seed; the genotypes follow Mendel's rules, a child taking one haplotype of each
// parent per chromosome, recombined between the two blocks now and then.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "import_example_data.h"

namespace orv::example {

inline constexpr int kMarkerChromosomes = 2;
inline constexpr int kMarkersPerChromosome = 10;
inline constexpr int kBlockMarkers = 5;

// "rs101" .. "rs110" on chromosome 1, "rs201" .. "rs210" on chromosome 2.
inline std::string MarkerName(int chromosome, int k) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "rs%d%02d", chromosome, k + 1);
    return buf;
}

// The two alleles of marker k: A/G, C/T, A/C, G/T in turn.
inline const char* MarkerAllele(int k, int which) {
    static const char* const kPairs[4][2] = {{"A", "G"}, {"C", "T"}, {"A", "C"}, {"G", "T"}};
    return kPairs[k % 4][which];
}

// The map: chromosome, marker, distance in cM (markers of a block 1.5 cM apart, the second
// block 12 cM after the first).
inline std::string MakeMarkerMap() {
    std::string out = "Chromosome\tMarker\tDistance\n";
    for (int c = 1; c <= kMarkerChromosomes; ++c)
        for (int k = 0; k < kMarkersPerChromosome; ++k) {
            const int tenths = 25 + 15 * k + (k >= kBlockMarkers ? 120 : 0);
            out += std::to_string(c) + "\t" + MarkerName(c, k) + "\t" + Fixed(tenths, 1) + "\n";
        }
    return out;
}

// The table: the example's first six columns, then Zscore and the 20 markers.
inline std::string MakeMarkerTable() {
    Generator g(20261213);
    // Three haplotypes of a block (bits: allele 2 at that marker), 55, 30 and 15 percent.
    static const int kBlockHaplotypes[3] = {0b00000, 0b11011, 0b10110};
    auto blockHaplotype = [&]() {
        const int r = g.Below(100);
        return kBlockHaplotypes[r < 55 ? 0 : (r < 85 ? 1 : 2)];
    };
    // A chromosome: two blocks of five bits.
    auto founderChromosome = [&]() { return blockHaplotype() | (blockHaplotype() << kBlockMarkers); };
    auto transmit = [&](const int (&parent)[2]) {
        const int first = g.Below(2);
        // Three times in ten the second block comes from the other haplotype.
        const int second = g.Chance(30) ? 1 - first : first;
        const int low = (1 << kBlockMarkers) - 1;
        return (parent[first] & low) | (parent[second] & ~low);
    };

    struct Row {
        std::vector<std::string> head;  // the six pedigree columns
        int chromosomes[kMarkerChromosomes][2] = {};
        int family = 0;  // thousandths, shared by sibs
        double raw = 0.0;
        bool missing = false;
    };
    std::vector<Row> rows;
    std::string table = MakeExampleTable();
    size_t at = table.find('\n') + 1;
    std::map<std::string, size_t> byCode;  // "pedigree/member" -> row
    while (at < table.size()) {
        const size_t end = table.find('\n', at);
        const std::string line = table.substr(at, end - at);
        at = end + 1;
        Row r;
        size_t from = 0;
        for (int f = 0; f < 6; ++f) {
            const size_t tab = line.find('\t', from);
            r.head.push_back(line.substr(from, tab - from));
            from = tab + 1;
        }
        const bool founder = r.head[2].empty();
        for (int c = 0; c < kMarkerChromosomes; ++c) {
            if (founder) {
                r.chromosomes[c][0] = founderChromosome();
                r.chromosomes[c][1] = founderChromosome();
            } else {
                const Row& f = rows[byCode[r.head[0] + "/" + r.head[2]]];
                const Row& m = rows[byCode[r.head[0] + "/" + r.head[3]]];
                r.chromosomes[c][0] = transmit(f.chromosomes[c]);
                r.chromosomes[c][1] = transmit(m.chromosomes[c]);
            }
        }
        r.family = founder ? g.NormalMilli() * 5 / 10 : rows[byCode[r.head[0] + "/" + r.head[2]]].family;
        // A locus effect at rs103 (allele 2 raises the trait), the family and a deviation.
        const int copies = ((r.chromosomes[0][0] >> 2) & 1) + ((r.chromosomes[0][1] >> 2) & 1);
        r.raw = (copies * 400 + r.family + g.NormalMilli()) / 1000.0;
        r.missing = g.Chance(5);
        byCode[r.head[0] + "/" + r.head[1]] = rows.size();
        rows.push_back(std::move(r));
    }
    // Standardised over the measured individuals (divisor n - 1).
    double sum = 0.0, sumSq = 0.0;
    int n = 0;
    for (const Row& r : rows)
        if (!r.missing) sum += r.raw, sumSq += r.raw * r.raw, ++n;
    const double mean = sum / n;
    const double sd = std::sqrt((sumSq - sum * mean) / (n - 1));

    std::string out = "Pedigree\tIndivid\tFather\tMother\tSex\tProband\tZscore";
    for (int c = 1; c <= kMarkerChromosomes; ++c)
        for (int k = 0; k < kMarkersPerChromosome; ++k) out += "\t" + MarkerName(c, k);
    out += "\n";
    for (const Row& r : rows) {
        for (const std::string& h : r.head) out += h + "\t";
        if (!r.missing) {
            char z[32];
            std::snprintf(z, sizeof z, "%.3f", (r.raw - mean) / sd);
            out += z;
        }
        for (int c = 0; c < kMarkerChromosomes; ++c)
            for (int k = 0; k < kMarkersPerChromosome; ++k) {
                out += "\t";
                if (g.Chance(5)) continue;  // untyped
                const int a = (r.chromosomes[c][0] >> k) & 1, b = (r.chromosomes[c][1] >> k) & 1;
                out += std::string(MarkerAllele(k, a)) + "/" + MarkerAllele(k, b);
            }
        out += "\n";
    }
    return out;
}

}  // namespace orv::example
