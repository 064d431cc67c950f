/*
 * Checks language codes against ISO 639 tables, each held as one sorted, blank-separated string,
 * and turns a caller's text into a code a muxer takes. isIso639Code first filters by length and
 * lower-case letters, then binary-searches the two- or three-letter table; the reserved local-use
 * range is accepted by a range test rather than by table entries. matroskaLanguage lowers the text
 * first and falls back to "und" for anything the check refuses.
 */
#include "mux/language_code.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tarnwick {
namespace {

// The codes of ISO 639-1 (two letters, with the withdrawn "sh" that players
// still know) and ISO 639-2 (three letters, bibliographic and terminology
// forms), sorted and separated by single blanks. The reserved range qaa-qtz
// is handled apart.
constexpr std::string_view kTwoLetterCodes =
    "aa ab ae af ak am an ar as av ay az ba be bg bh bi bm bn bo br bs ca ce ch co cr cs cu "
    "cv cy da de dv dz ee el en eo es et eu fa ff fi fj fo fr fy ga gd gl gn gu gv ha he hi "
    "ho hr ht hu hy hz ia id ie ig ii ik io is it iu ja jv ka kg ki kj kk kl km kn ko kr ks "
    "ku kv kw ky la lb lg li ln lo lt lu lv mg mh mi mk ml mn mr ms mt my na nb nd ne ng nl "
    "nn no nr nv ny oc oj om or os pa pi pl ps pt qu rm rn ro ru rw sa sc sd se sg sh si sk "
    "sl sm sn so sq sr ss st su sv sw ta te tg th ti tk tl tn to tr ts tt tw ty ug uk ur uz "
    "ve vi vo wa wo xh yi yo za zh zu";

// Must stay sorted in byte order with single blanks between codes, since inTable's binary search
// relies on both.
constexpr std::string_view kThreeLetterCodes =
    "aar abk ace ach ada ady afa afh afr ain aka akk alb ale alg alt amh ang anp apa ara arc "
    "arg arm arn arp art arw asm ast ath aus ava ave awa aym aze bad bai bak bal bam ban baq "
    "bas bat bej bel bem ben ber bho bih bik bin bis bla bnt bod bos bra bre btk bua bug bul "
    "bur byn cad cai car cat cau ceb cel ces cha chb che chg chi chk chm chn cho chp chr chu "
    "chv chy cmc cnr cop cor cos cpe cpf cpp cre crh crp csb cus cym cze dak dan dar day del "
    "den deu dgr din div doi dra dsb dua dum dut dyu dzo efi egy eka ell elx eng enm epo est "
    "eus ewe ewo fan fao fas fat fij fil fin fiu fon fra fre frm fro frr frs fry ful fur gaa "
    "gay gba gem geo ger gez gil gla gle glg glv gmh goh gon gor got grb grc gre grn gsw guj "
    "gwi hai hat hau haw heb her hil him hin hit hmn hmo hrv hsb hun hup hye iba ibo ice ido "
    "iii ijo iku ile ilo ina inc ind ine inh ipk ira iro isl ita jav jbo jpn jpr jrb kaa kab "
    "kac kal kam kan kar kas kat kau kaw kaz kbd kha khi khm kho kik kin kir kmb kok kom kon "
    "kor kos kpe krc krl kro kru kua kum kur kut lad lah lam lao lat lav lez lim lin lit lol "
    "loz ltz lua lub lug lui lun luo lus mac mad mag mah mai mak mal man mao map mar mas may "
    "mdf mdr men mga mic min mis mkd mkh mlg mlt mnc mni mno moh mon mos mri msa mul mun mus "
    "mwl mwr mya myn myv nah nai nap nau nav nbl nde ndo nds nep new nia nic niu nld nno nob "
    "nog non nor nqo nso nub nwc nya nym nyn nyo nzi oci oji ori orm osa oss ota oto paa pag "
    "pal pam pan pap pau peo per phi phn pli pol pon por pra pro pus que raj rap rar roa roh "
    "rom ron rum run rup rus sad sag sah sai sal sam san sas sat scn sco sel sem sga sgn shn "
    "sid sin sio sit sla slk slo slv sma sme smi smj smn smo sms sna snd snk sog som son sot "
    "spa sqi srd srn srp srr ssa ssw suk sun sus sux swa swe syc syr tah tai tam tat tel tem "
    "ter tet tgk tgl tha tib tig tir tiv tkl tlh tli tmh tog ton tpi tsi tsn tso tuk tum tup "
    "tur tut tvl twi tyv udm uga uig ukr umb und urd uzb vai ven vie vol vot wak wal war was "
    "wel wen wln wol xal xho yao yap yid yor ypk zap zbl zen zgh zha zho znd zul zun zxx zza";

// A sorted table of equally long codes, each followed by a blank but the last.
bool inTable(std::string_view table, std::string_view code) {
    // Each entry takes the code's length plus one blank, so with three-letter codes entry k starts
    // at offset 4k.
    const std::size_t stride = code.size() + 1;
    std::size_t low = 0;
    // The last entry has no trailing blank, so one is added to the length; a table "aa ab" of 5
    // characters gives (5 + 1) / 3 = 2 entries.
    std::size_t high = (table.size() + 1) / stride;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        // Byte comparison of lower-case letters follows the table's sort order, which keeps the
        // halving step correct.
        const std::string_view entry = table.substr(middle * stride, code.size());
        if (entry == code) {
            return true;
        }
        if (entry < code) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return false;
}

// Covers qaa to qtz: the second letter from a to t and any third letter; isIso639Code has already
// checked that all three are lower-case letters.
bool isLocalUse(std::string_view code) {
    return code.size() == 3 && code[0] == 'q' && code[1] >= 'a' && code[1] <= 't';
}

}  // namespace

bool isIso639Code(std::string_view code) {
    if (code.size() != 2 && code.size() != 3) {
        return false;
    }
    // Upper case fails here, which is why matroskaLanguage lowers the text before checking.
    if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        return false;
    }
    if (code.size() == 2) {
        return inTable(kTwoLetterCodes, code);
    }
    return isLocalUse(code) || inTable(kThreeLetterCodes, code);
}

std::string matroskaLanguage(std::string_view language) {
    std::string code(language);
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F; such bytes then
    // fail the letter check and give "und".
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Examples: "ENG" becomes "eng" and is kept; "English" fails the length test and, like an
    // empty text, gives "und".
    return isIso639Code(code) ? code : std::string(kUndeterminedLanguage);
}

}  // namespace tarnwick
