#include "outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "structure.h"

namespace preduokin {

namespace {

// "%2d " as the layout's columns are usually written; wider numbers widen their column.
void append_number(std::string& out, int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%2d ", number);
    out += text;
}

std::string allele_numbers(const PersonLine& person, const Marker& marker) {
    if (!person.typed()) return "0 0";
    return std::to_string(marker.numbers.at(person.alleles[0])) + " " +
           std::to_string(marker.numbers.at(person.alleles[1]));
}

std::string frequency_text(double frequency) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", frequency);
    return text;
}

std::string failure(const std::string& what, const std::string& name) {
    return what + " " + name + ": " + std::strerror(errno);
}

// Writes text whole to the new file fd and closes it; false, with errno set, when it cannot.
bool write_all(int fd, const std::string& text) {
    // mkstemp makes the file private; the outputs are ordinary files under the user's umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::FILE* out = ::fdopen(fd, "w");
    if (out == nullptr) {
        ::close(fd);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace

std::string linked_pedigree_text(const std::vector<Pedigree>& pedigrees, const Marker& marker,
                                 Faults& faults) {
    std::string out;
    for (std::size_t p = 0; p < pedigrees.size(); ++p) {
        const Pedigree& pedigree = pedigrees[p];
        const std::vector<Links> links = link_pedigree(pedigree);
        for (std::size_t k = 0; k < pedigree.persons.size(); ++k) {
            const PersonLine& person = pedigree.persons[k];
            const Links& link = links[k];
            std::string line;
            for (const int number :
                 {static_cast<int>(p) + 1, static_cast<int>(k) + 1, link.father, link.mother,
                  link.first_child, link.next_patsib, link.next_matsib, person.sex, 0}) {
                append_number(line, number);
            }
            if (person.affection.size() < 2) line += ' ';
            line += person.affection;
            line += "  " + allele_numbers(person, marker) + "  Ped: " + pedigree.name +
                    " Per: " + person.name + "\n";
            if (line.size() > kMaxPedLine) {
                faults.at_line(person.line, "pedigree and person name make a line of " +
                                                std::to_string(line.size()) +
                                                " characters in duokin.ped, where duokin reads " +
                                                std::to_string(kMaxPedLine));
            }
            out += line;
        }
    }
    return out;
}

std::string key_text(const std::vector<Pedigree>& pedigrees) {
    std::string out;
    for (std::size_t p = 0; p < pedigrees.size(); ++p) {
        for (std::size_t k = 0; k < pedigrees[p].persons.size(); ++k) {
            out += std::to_string(p + 1) + "\t" + std::to_string(k + 1) + "\t" + pedigrees[p].name +
                   "\t" + pedigrees[p].persons[k].name + "\n";
        }
    }
    return out;
}

std::string data_file_text(const std::vector<double>& frequencies, bool x_linked) {
    std::string marker = frequencies.empty() ? "1.0" : "";
    for (std::size_t k = 0; k < frequencies.size(); ++k) {
        marker += (k > 0 ? " " : "") + frequency_text(frequencies[k]);
    }
    const std::size_t alleles = frequencies.empty() ? 1 : frequencies.size();
    return std::string("2 2 ") + (x_linked ? "1" : "0") +
           " 5 << NO. OF LOCI, RISK LOCUS, SEXLINKED (IF 1) PROGRAM\n"
           "0 0.0 0.0 0 << MUT LOCUS, MUT MALE, MUT FEM, HAP FREQ (IF 1)\n"
           "1 2 << ORDER OF LOCI\n"
           "3 " +
           std::to_string(alleles) + " << ALLELE NUMBERS, NO. OF ALLELES\n" + marker +
           " << GENE FREQUENCIES\n"
           "1 2 << AFFECTION, NO. OF ALLELES\n"
           "0.9999999 0.0000001 << GENE FREQUENCIES\n"
           "1 << NO. OF LIABILITY CLASSES\n"
           "0.0 0.0 1.0 << PENETRANCES\n" +
           (x_linked ? "0.0 1.0 << MALE PENETRANCES\n" : "") +
           "2 << RISK ALLELE\n"
           "0 0 << SEX DIFFERENCE, INTERFERENCE (IF 1 OR 2)\n"
           "0.0 << RECOMBINATION VALUES\n"
           "1 0.1 0.09 << REC VARIED, INCREMENT, FINISHING VALUE\n";
}

std::string write_outputs(const std::vector<OutputFile>& files) {
    // A directory in a file's place would stop its rename after others had been renamed.
    for (const OutputFile& file : files) {
        struct stat status {};
        if (::stat(file.name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            return "cannot write " + file.name + ": a directory of that name is in the way";
        }
    }
    std::vector<std::string> temporaries;
    const auto give_up = [&](const std::string& message) {
        for (const std::string& name : temporaries) std::remove(name.c_str());
        return message;
    };
    for (const OutputFile& file : files) {
        std::string name = file.name + ".XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0) return give_up(failure("cannot create a file beside", file.name));
        temporaries.push_back(name);
        if (!write_all(fd, file.text)) return give_up(failure("cannot write", name));
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (std::rename(temporaries[k].c_str(), files[k].name.c_str()) != 0) {
            const std::string message =
                failure("cannot rename " + temporaries[k] + " to", files[k].name);
            temporaries.erase(temporaries.begin(), temporaries.begin() + static_cast<long>(k));
            return give_up(message);
        }
    }
    return {};
}

}  // namespace preduokin
