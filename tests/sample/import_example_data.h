// Generator of the bundled example table (examples/example.txt): 40 synthetic pedigrees of
// 3 to 12 members, most over three generations, with sex, proband status, two measured
// traits, a text-coded trait and a marker whose genotypes follow Mendel's rules. A fixed
// seed and integer-only arithmetic make the table the same on every machine.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace orv::example {

class Generator {
public:
    explicit Generator(uint64_t seed) : m_state(seed) {}
    // 64-bit linear congruential generator (Knuth's MMIX constants), upper 31 bits.
    uint32_t Next() {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(m_state >> 33);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    // Roughly normal deviate in thousandths: sum of 12 uniforms on 0..999, less 6000.
    int NormalMilli() {
        int sum = 0;
        for (int i = 0; i < 12; ++i) sum += Below(1000);
        return sum - 5994;
    }

private:
    uint64_t m_state;
};

struct Person {
    int id = 0;
    int father = 0;  // index + 1 in the pedigree, 0 for a founder
    int mother = 0;
    int sex = 1;
    int proband = 1;
    int alleles[2] = {0, 0};
    int familyEffect = 0;  // tenths of a centimetre shared with the nuclear family
};

inline std::string Fixed(int value, int decimals) {  // value scaled by 10^decimals
    char buf[32];
    const int scale = decimals == 1 ? 10 : 100;
    const int a = value < 0 ? -value : value;
    std::snprintf(buf, sizeof buf, decimals == 1 ? "%s%d.%01d" : "%s%d.%02d", value < 0 ? "-" : "", a / scale,
                  a % scale);
    return buf;
}

inline bool HasGrandchild(const std::vector<Person>& people) {
    for (const Person& x : people)
        if (x.father != 0 && (people[x.father - 1].father != 0 || people[x.mother - 1].father != 0)) return true;
    return false;
}

// The table: a names line, then one tab-delimited row per individual.
inline std::string MakeExampleTable() {
    Generator g(20261212);
    static const int kAlleleWeights[3] = {50, 30, 20};  // percent of alleles 1, 2, 3
    auto founderAllele = [&]() {
        const int r = g.Below(100);
        return r < kAlleleWeights[0] ? 1 : (r < kAlleleWeights[0] + kAlleleWeights[1] ? 2 : 3);
    };
    static const char* const kSmoking[3] = {"never", "former", "current"};

    std::string out = "Pedigree\tIndivid\tFather\tMother\tSex\tProband\tHeight\tCholesterol\tSmoking\tD1M1\n";
    for (int p = 1; p <= 40; ++p) {
        std::vector<Person> people;
        // Families are drawn again until their size lies within 3 to 12.
        do {
            people.clear();
            auto add = [&](int father, int mother, int sex) {
                Person x;
                x.id = static_cast<int>(people.size()) + 1;
                x.father = father;
                x.mother = mother;
                x.sex = sex;
                if (father == 0) {
                    x.alleles[0] = founderAllele();
                    x.alleles[1] = founderAllele();
                } else {
                    x.alleles[0] = people[father - 1].alleles[g.Below(2)];
                    x.alleles[1] = people[mother - 1].alleles[g.Below(2)];
                }
                people.push_back(x);
                return x.id;
            };
            const int gf = add(0, 0, 1);
            const int gm = add(0, 0, 2);
            const int children = 1 + g.Below(4);
            std::vector<int> second;
            for (int c = 0; c < children; ++c) second.push_back(add(gf, gm, 1 + g.Below(2)));
            // Small families stay two-generation now and then.
            const int marryPercent = p % 10 == 0 ? 0 : 70;
            for (int child : second) {
                if (!g.Chance(marryPercent)) continue;
                const int childSex = people[child - 1].sex;
                const int spouse = add(0, 0, 3 - childSex);
                const int f = childSex == 1 ? child : spouse;
                const int m = childSex == 1 ? spouse : child;
                const int grandchildren = 1 + g.Below(3);
                for (int k = 0; k < grandchildren; ++k) add(f, m, 1 + g.Below(2));
            }
            // All but every tenth pedigree reach the third generation.
        } while (people.size() < 3 || people.size() > 12 || (p % 10 != 0 && !HasGrandchild(people)));

        // One proband a pedigree, chosen among the non-founders.
        std::vector<int> nonFounders;
        for (const Person& x : people)
            if (x.father != 0) nonFounders.push_back(x.id);
        people[nonFounders[g.Below(static_cast<int>(nonFounders.size()))] - 1].proband = 2;

        for (Person& x : people) {
            // Height shares a family effect between full sibs.
            const int parentEffect = x.father != 0 ? people[x.father - 1].familyEffect : 0;
            x.familyEffect = x.father != 0 ? parentEffect : g.NormalMilli() * 30 / 1000;
            const int height = (x.sex == 1 ? 1765 : 1630) + x.familyEffect + g.NormalMilli() * 55 / 1000;
            const int cholesterol = 520 + g.NormalMilli() * 90 / 1000 + (x.proband == 2 ? 80 : 0);
            char ped[8];
            std::snprintf(ped, sizeof ped, "P%02d", p);
            auto code = [&](int index) { return index == 0 ? std::string() : std::to_string(people[index - 1].id); };
            out += std::string(ped) + "\t" + std::to_string(x.id) + "\t" + code(x.father) + "\t" + code(x.mother) +
                   "\t" + std::to_string(x.sex) + "\t" + std::to_string(x.proband) + "\t";
            out += (g.Chance(5) ? std::string() : Fixed(height, 1)) + "\t";
            out += (g.Chance(12) ? std::string() : Fixed(cholesterol, 2)) + "\t";
            out += (g.Chance(6) ? std::string() : std::string(kSmoking[g.Below(3)])) + "\t";
            out += g.Chance(10) ? std::string()
                                : std::to_string(x.alleles[0]) + "/" + std::to_string(x.alleles[1]);
            out += "\n";
        }
    }
    return out;
}

}  // namespace orv::example
