/*
 * Holds a fixed table of film stocks, each with maker, name, box speed, type and process. The
 * table is copied once into a static list, and every lookup walks that list in table order.
 * FindFilmStock compares full names after collapsing blanks and folding letter case.
 * FilmStockNames lists the names for completion, and FilmTypes and FilmProcesses give the choices
 * offered. Pointers handed out refer into the static list, so they stay valid for the rest of the
 * run.
 */
#include "app/metadata/film_stocks.h"


namespace halvex {

namespace {

// The short aliases keep each table row on one line. Every row's Type points at one of these four
// kFilmType texts, so it equals a FilmTypes entry exactly. The process does not follow from the
// type: some black and white rows carry C-41, and some rows use K-14 or "B&W reversal", which
// FilmProcesses does not offer.
constexpr const char *CN = kFilmTypeColourNegative;
constexpr const char *CS = kFilmTypeColourSlide;
constexpr const char *BW = kFilmTypeBlackAndWhite;
constexpr const char *CI = kFilmTypeCine;

// Maker, name, box speed, type and process, from the makers' published data.
constexpr TFilmStock kStocks[] = {
    // Kodak
    {"Kodak", "Portra 160", 160, CN, "C-41"},
    {"Kodak", "Portra 400", 400, CN, "C-41"},
    {"Kodak", "Portra 800", 800, CN, "C-41"},
    {"Kodak", "Portra 160NC", 160, CN, "C-41"},
    {"Kodak", "Portra 400VC", 400, CN, "C-41"},
    {"Kodak", "Ektar 100", 100, CN, "C-41"},
    {"Kodak", "Gold 200", 200, CN, "C-41"},
    {"Kodak", "Gold 100", 100, CN, "C-41"},
    {"Kodak", "UltraMax 400", 400, CN, "C-41"},
    {"Kodak", "ColorPlus 200", 200, CN, "C-41"},
    {"Kodak", "ProImage 100", 100, CN, "C-41"},
    {"Kodak", "Royal Gold 200", 200, CN, "C-41"},
    {"Kodak", "Max 800", 800, CN, "C-41"},
    {"Kodak", "BW400CN", 400, BW, "C-41"},
    {"Kodak", "Ektachrome E100", 100, CS, "E-6"},
    {"Kodak", "Ektachrome E100VS", 100, CS, "E-6"},
    {"Kodak", "Ektachrome E100G", 100, CS, "E-6"},
    {"Kodak", "Elite Chrome 100", 100, CS, "E-6"},
    {"Kodak", "Elite Chrome 200", 200, CS, "E-6"},
    {"Kodak", "Kodachrome 25", 25, CS, "K-14"},
    {"Kodak", "Kodachrome 64", 64, CS, "K-14"},
    {"Kodak", "Kodachrome 200", 200, CS, "K-14"},
    {"Kodak", "Tri-X 400", 400, BW, "B&W"},
    {"Kodak", "T-Max 100", 100, BW, "B&W"},
    {"Kodak", "T-Max 400", 400, BW, "B&W"},
    {"Kodak", "T-Max P3200", 3200, BW, "B&W"},
    {"Kodak", "Plus-X 125", 125, BW, "B&W"},
    {"Kodak", "Double-X 5222", 250, BW, "B&W"},
    {"Kodak", "Vision3 50D 5203", 50, CI, "ECN-2"},
    {"Kodak", "Vision3 250D 5207", 250, CI, "ECN-2"},
    {"Kodak", "Vision3 200T 5213", 200, CI, "ECN-2"},
    {"Kodak", "Vision3 500T 5219", 500, CI, "ECN-2"},
    // Fujifilm
    {"Fujifilm", "Velvia 50", 50, CS, "E-6"},
    {"Fujifilm", "Velvia 100", 100, CS, "E-6"},
    {"Fujifilm", "Provia 100F", 100, CS, "E-6"},
    {"Fujifilm", "Provia 400X", 400, CS, "E-6"},
    {"Fujifilm", "Astia 100F", 100, CS, "E-6"},
    {"Fujifilm", "Sensia 100", 100, CS, "E-6"},
    {"Fujifilm", "Superia X-TRA 400", 400, CN, "C-41"},
    {"Fujifilm", "Superia 200", 200, CN, "C-41"},
    {"Fujifilm", "Superia 800", 800, CN, "C-41"},
    {"Fujifilm", "Superia 1600", 1600, CN, "C-41"},
    {"Fujifilm", "Superia Reala 100", 100, CN, "C-41"},
    {"Fujifilm", "Pro 400H", 400, CN, "C-41"},
    {"Fujifilm", "Pro 160NS", 160, CN, "C-41"},
    {"Fujifilm", "Fujicolor C200", 200, CN, "C-41"},
    {"Fujifilm", "Fujicolor 200", 200, CN, "C-41"},
    {"Fujifilm", "Fujicolor 100 Industrial", 100, CN, "C-41"},
    {"Fujifilm", "Natura 1600", 1600, CN, "C-41"},
    {"Fujifilm", "Neopan Acros 100", 100, BW, "B&W"},
    {"Fujifilm", "Neopan Acros 100 II", 100, BW, "B&W"},
    {"Fujifilm", "Neopan 400", 400, BW, "B&W"},
    {"Fujifilm", "Neopan 1600", 1600, BW, "B&W"},
    {"Fujifilm", "Eterna Vivid 500T", 500, CI, "ECN-2"},
    // Ilford and Kentmere (Harman)
    {"Ilford", "HP5 Plus 400", 400, BW, "B&W"},
    {"Ilford", "FP4 Plus 125", 125, BW, "B&W"},
    {"Ilford", "Pan F Plus 50", 50, BW, "B&W"},
    {"Ilford", "Delta 100", 100, BW, "B&W"},
    {"Ilford", "Delta 400", 400, BW, "B&W"},
    {"Ilford", "Delta 3200", 3200, BW, "B&W"},
    {"Ilford", "XP2 Super 400", 400, BW, "C-41"},
    {"Ilford", "SFX 200", 200, BW, "B&W"},
    {"Ilford", "Ortho Plus 80", 80, BW, "B&W"},
    {"Kentmere", "Pan 100", 100, BW, "B&W"},
    {"Kentmere", "Pan 400", 400, BW, "B&W"},
    {"Harman", "Phoenix 200", 200, CN, "C-41"},
    // Agfa and AgfaPhoto
    {"Agfa", "APX 100", 100, BW, "B&W"},
    {"Agfa", "APX 400", 400, BW, "B&W"},
    {"Agfa", "Scala 200x", 200, BW, "B&W reversal"},
    {"Agfa", "Vista 200", 200, CN, "C-41"},
    {"Agfa", "Vista 400", 400, CN, "C-41"},
    {"Agfa", "Optima 100", 100, CN, "C-41"},
    {"Agfa", "Ultra 50", 50, CN, "C-41"},
    {"Agfa", "RSX II 100", 100, CS, "E-6"},
    {"Agfa", "CT Precisa 100", 100, CS, "E-6"},
    {"AgfaPhoto", "Vista Plus 200", 200, CN, "C-41"},
    {"AgfaPhoto", "APX 100", 100, BW, "B&W"},
    {"AgfaPhoto", "APX 400", 400, BW, "B&W"},
    // Foma
    {"Foma", "Fomapan 100 Classic", 100, BW, "B&W"},
    {"Foma", "Fomapan 200 Creative", 200, BW, "B&W"},
    {"Foma", "Fomapan 400 Action", 400, BW, "B&W"},
    {"Foma", "Fomapan R100", 100, BW, "B&W reversal"},
    {"Foma", "Retropan 320 Soft", 320, BW, "B&W"},
    // Rollei
    {"Rollei", "RPX 25", 25, BW, "B&W"},
    {"Rollei", "RPX 100", 100, BW, "B&W"},
    {"Rollei", "RPX 400", 400, BW, "B&W"},
    {"Rollei", "Retro 80S", 80, BW, "B&W"},
    {"Rollei", "Retro 400S", 400, BW, "B&W"},
    {"Rollei", "Infrared 400", 400, BW, "B&W"},
    {"Rollei", "Ortho 25 Plus", 25, BW, "B&W"},
    // Adox
    {"Adox", "CHS 100 II", 100, BW, "B&W"},
    {"Adox", "Silvermax 100", 100, BW, "B&W"},
    {"Adox", "HR-50", 50, BW, "B&W"},
    {"Adox", "Color Mission 200", 200, CN, "C-41"},
    // CineStill
    {"CineStill", "800T", 800, CN, "C-41"},
    {"CineStill", "50D", 50, CN, "C-41"},
    {"CineStill", "400D", 400, CN, "C-41"},
    {"CineStill", "BwXX", 250, BW, "B&W"},
    // Lomography
    {"Lomography", "Color Negative 100", 100, CN, "C-41"},
    {"Lomography", "Color Negative 400", 400, CN, "C-41"},
    {"Lomography", "Color Negative 800", 800, CN, "C-41"},
    {"Lomography", "LomoChrome Purple", 400, CN, "C-41"},
    {"Lomography", "LomoChrome Metropolis", 400, CN, "C-41"},
    {"Lomography", "Berlin Kino 400", 400, BW, "B&W"},
    {"Lomography", "Lady Grey 400", 400, BW, "B&W"},
    {"Lomography", "Earl Grey 100", 100, BW, "B&W"},
    // Others
    {"Bergger", "Pancro 400", 400, BW, "B&W"},
    {"JCH", "StreetPan 400", 400, BW, "B&W"},
    {"Kosmo Foto", "Mono 100", 100, BW, "B&W"},
    {"Shanghai", "GP3 100", 100, BW, "B&W"},
    {"ORWO", "UN54", 100, BW, "B&W"},
    {"ORWO", "N74 Plus", 400, BW, "B&W"},
};

// Both "  Kodak   Portra 400 " and "kodak portra 400" become "kodak portra 400". Case folding is
// used instead of lowering, so letters whose case has no plain lower form also compare equal.
QString Simplified(const QString &Text)
{
    return Text.simplified().toCaseFolded();
}

} // namespace

// Joins maker and name with one blank, because Name leaves the maker out. Here "Kodak" and "Portra
// 400" give "Kodak Portra 400".
QString TFilmStock::FullName() const
{
    return QLatin1String(Maker) + QLatin1Char(' ') + QLatin1String(Name);
}

const QList<TFilmStock> &FilmStocks()
{
    // Built from the constexpr array on the first call only. Later calls return the same list, so
    // element addresses do not change between calls.
    static const QList<TFilmStock> stocks(std::begin(kStocks), std::end(kStocks));
    return stocks;
}

// Keeps table order, so a completion list shows each maker's stocks together, as grouped in the
// table.
QStringList FilmStockNames()
{
    QStringList names;
    for (const TFilmStock &stock : FilmStocks())
        names << stock.FullName();
    return names;
}

const TFilmStock *FindFilmStock(const QString &FullName)
{
    const QString wanted = Simplified(FullName);
    // Empty or blank-only text matches no stock, not even one whose folded name happened to be
    // empty.
    if (wanted.isEmpty())
        return nullptr;
    // A linear search that rebuilds and folds each candidate's full name on every call. The first
    // matching row is returned.
    for (const TFilmStock &stock : FilmStocks())
        if (Simplified(stock.FullName()) == wanted)
            return &stock;
    return nullptr;
}

QStringList FilmTypes()
{
    // The same four texts as the kFilmType constants and in that order. A stored film_type that
    // equals one of them can be compared against the constants directly.
    return {QLatin1String(kFilmTypeColourNegative), QLatin1String(kFilmTypeColourSlide),
            QLatin1String(kFilmTypeBlackAndWhite), QLatin1String(kFilmTypeCine)};
}

QStringList FilmProcesses()
{
    // Only these four processes are offered, while some stocks in the table use a process outside
    // them.
    return {QStringLiteral("C-41"), QStringLiteral("E-6"), QStringLiteral("B&W"), QStringLiteral("ECN-2")};
}

} // namespace halvex
