/*
 * Turns a language code into the two forms a Matroska track or chapter carries: the bibliographic
 * ISO 639-2 code and the BCP 47 language. The input is first normalized by matroskaLanguage().
 * Two-letter results are then looked up by binary search in a table sorted by ISO 639-1 code, and
 * three-letter results by a scan that accepts either ISO 639-2 form. A three-letter code missing
 * from the table passes through unchanged, and anything else becomes undetermined.
 */
#include "matroska/language_codes.h"

#include <algorithm>
#include <array>

#include "mux/language_code.h"

namespace tarnwick::matroska {
namespace {

// One row of the table. terminology is empty where the ISO 639-2/T code is the same as the
// bibliographic one, so only the rows whose codes differ set it.
struct Iso639 {
    std::string_view twoLetters;     // ISO 639-1
    std::string_view bibliographic;  // ISO 639-2/B
    std::string_view terminology;    // ISO 639-2/T, where it differs
};

// Every ISO 639-1 code with its ISO 639-2 codes, sorted by the first. The
// withdrawn "sh" has no ISO 639-2 code and so is not here.
constexpr std::array kIso639 = std::to_array<Iso639>({
    {"aa", "aar", ""},    {"ab", "abk", ""},    {"ae", "ave", ""},    {"af", "afr", ""},
    {"ak", "aka", ""},    {"am", "amh", ""},    {"an", "arg", ""},    {"ar", "ara", ""},
    {"as", "asm", ""},    {"av", "ava", ""},    {"ay", "aym", ""},    {"az", "aze", ""},
    {"ba", "bak", ""},    {"be", "bel", ""},    {"bg", "bul", ""},    {"bh", "bih", ""},
    {"bi", "bis", ""},    {"bm", "bam", ""},    {"bn", "ben", ""},    {"bo", "tib", "bod"},
    {"br", "bre", ""},    {"bs", "bos", ""},    {"ca", "cat", ""},    {"ce", "che", ""},
    {"ch", "cha", ""},    {"co", "cos", ""},    {"cr", "cre", ""},    {"cs", "cze", "ces"},
    {"cu", "chu", ""},    {"cv", "chv", ""},    {"cy", "wel", "cym"}, {"da", "dan", ""},
    {"de", "ger", "deu"}, {"dv", "div", ""},    {"dz", "dzo", ""},    {"ee", "ewe", ""},
    {"el", "gre", "ell"}, {"en", "eng", ""},    {"eo", "epo", ""},    {"es", "spa", ""},
    {"et", "est", ""},    {"eu", "baq", "eus"}, {"fa", "per", "fas"}, {"ff", "ful", ""},
    {"fi", "fin", ""},    {"fj", "fij", ""},    {"fo", "fao", ""},    {"fr", "fre", "fra"},
    {"fy", "fry", ""},    {"ga", "gle", ""},    {"gd", "gla", ""},    {"gl", "glg", ""},
    {"gn", "grn", ""},    {"gu", "guj", ""},    {"gv", "glv", ""},    {"ha", "hau", ""},
    {"he", "heb", ""},    {"hi", "hin", ""},    {"ho", "hmo", ""},    {"hr", "hrv", ""},
    {"ht", "hat", ""},    {"hu", "hun", ""},    {"hy", "arm", "hye"}, {"hz", "her", ""},
    {"ia", "ina", ""},    {"id", "ind", ""},    {"ie", "ile", ""},    {"ig", "ibo", ""},
    {"ii", "iii", ""},    {"ik", "ipk", ""},    {"io", "ido", ""},    {"is", "ice", "isl"},
    {"it", "ita", ""},    {"iu", "iku", ""},    {"ja", "jpn", ""},    {"jv", "jav", ""},
    {"ka", "geo", "kat"}, {"kg", "kon", ""},    {"ki", "kik", ""},    {"kj", "kua", ""},
    {"kk", "kaz", ""},    {"kl", "kal", ""},    {"km", "khm", ""},    {"kn", "kan", ""},
    {"ko", "kor", ""},    {"kr", "kau", ""},    {"ks", "kas", ""},    {"ku", "kur", ""},
    {"kv", "kom", ""},    {"kw", "cor", ""},    {"ky", "kir", ""},    {"la", "lat", ""},
    {"lb", "ltz", ""},    {"lg", "lug", ""},    {"li", "lim", ""},    {"ln", "lin", ""},
    {"lo", "lao", ""},    {"lt", "lit", ""},    {"lu", "lub", ""},    {"lv", "lav", ""},
    {"mg", "mlg", ""},    {"mh", "mah", ""},    {"mi", "mao", "mri"}, {"mk", "mac", "mkd"},
    {"ml", "mal", ""},    {"mn", "mon", ""},    {"mr", "mar", ""},    {"ms", "may", "msa"},
    {"mt", "mlt", ""},    {"my", "bur", "mya"}, {"na", "nau", ""},    {"nb", "nob", ""},
    {"nd", "nde", ""},    {"ne", "nep", ""},    {"ng", "ndo", ""},    {"nl", "dut", "nld"},
    {"nn", "nno", ""},    {"no", "nor", ""},    {"nr", "nbl", ""},    {"nv", "nav", ""},
    {"ny", "nya", ""},    {"oc", "oci", ""},    {"oj", "oji", ""},    {"om", "orm", ""},
    {"or", "ori", ""},    {"os", "oss", ""},    {"pa", "pan", ""},    {"pi", "pli", ""},
    {"pl", "pol", ""},    {"ps", "pus", ""},    {"pt", "por", ""},    {"qu", "que", ""},
    {"rm", "roh", ""},    {"rn", "run", ""},    {"ro", "rum", "ron"}, {"ru", "rus", ""},
    {"rw", "kin", ""},    {"sa", "san", ""},    {"sc", "srd", ""},    {"sd", "snd", ""},
    {"se", "sme", ""},    {"sg", "sag", ""},    {"si", "sin", ""},    {"sk", "slo", "slk"},
    {"sl", "slv", ""},    {"sm", "smo", ""},    {"sn", "sna", ""},    {"so", "som", ""},
    {"sq", "alb", "sqi"}, {"sr", "srp", ""},    {"ss", "ssw", ""},    {"st", "sot", ""},
    {"su", "sun", ""},    {"sv", "swe", ""},    {"sw", "swa", ""},    {"ta", "tam", ""},
    {"te", "tel", ""},    {"tg", "tgk", ""},    {"th", "tha", ""},    {"ti", "tir", ""},
    {"tk", "tuk", ""},    {"tl", "tgl", ""},    {"tn", "tsn", ""},    {"to", "ton", ""},
    {"tr", "tur", ""},    {"ts", "tso", ""},    {"tt", "tat", ""},    {"tw", "twi", ""},
    {"ty", "tah", ""},    {"ug", "uig", ""},    {"uk", "ukr", ""},    {"ur", "urd", ""},
    {"uz", "uzb", ""},    {"ve", "ven", ""},    {"vi", "vie", ""},    {"vo", "vol", ""},
    {"wa", "wln", ""},    {"wo", "wol", ""},    {"xh", "xho", ""},    {"yi", "yid", ""},
    {"yo", "yor", ""},    {"za", "zha", ""},    {"zh", "chi", "zho"}, {"zu", "zul", ""},
});

// std::lower_bound needs kIso639 kept in ascending twoLetters order, so any row added out of order
// breaks lookups that come after it. The search returns the first row not less than the code, so
// the equality test below is what rejects codes that are absent. For example, "bz" lands on "ca"
// and "zz" lands past the end, and both give nullptr.
const Iso639* findByTwoLetters(std::string_view code) {
    const auto found = std::lower_bound(
        kIso639.begin(), kIso639.end(), code,
        [](const Iso639& entry, std::string_view wanted) { return entry.twoLetters < wanted; });
    return found != kIso639.end() && found->twoLetters == code ? &*found : nullptr;
}

// A linear scan, because the table is not ordered by its three-letter codes: "tib" sits between
// "bn" and "br". Both forms match, so "ger" and "deu" each find the "de" row.
const Iso639* findByThreeLetters(std::string_view code) {
    const auto found = std::find_if(kIso639.begin(), kIso639.end(), [&](const Iso639& entry) {
        return entry.bibliographic == code || entry.terminology == code;
    });
    return found != kIso639.end() ? &*found : nullptr;
}

}  // namespace

// Worked cases: "DE" and "deu" both give {"ger", "de"}. A known three-letter code with no
// two-letter form, such as "haw", gives {"haw", "haw"}. An unknown two-letter code such as "xx"
// gives undetermined in both fields.
LanguageCodes languageCodes(std::string_view language) {
    const std::string code = matroskaLanguage(language);  // lower case, or "und"
    // The length of the normalized code picks the lookup: two letters go to the sorted ISO 639-1
    // search, and every other length goes to the three-letter scan.
    const Iso639* entry = code.size() == 2 ? findByTwoLetters(code) : findByThreeLetters(code);
    if (entry != nullptr) {
        // The bibliographic form goes first even when the input was the terminology form, and the
        // two-letter code becomes the BCP 47 language.
        return {std::string(entry->bibliographic), std::string(entry->twoLetters)};
    }
    // Reached only by codes that are not in the table, so a three-letter code keeps the same value
    // in both fields.
    if (code.size() == 3) {
        return {code, code};  // a language without a two-letter code, "und" among them
    }
    // Two-letter codes outside ISO 639-1, and codes of any other length, end here.
    return {std::string(kUndeterminedLanguage), std::string(kUndeterminedLanguage)};
}

}  // namespace tarnwick::matroska
