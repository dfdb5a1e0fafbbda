#pragma once

#include "host/hostexport.h"
#include "host/report/reportdocument.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Page breaking of a report, apart from drawing: which band goes on which page and where, the
// balance carried from one page to the next ("A transportar" at the foot, "Transporte" at the
// head of the next) and the headings of the groups still open repeated on a continuation page
// ("… (continuação)"). Pure: it sees only what each band needs of it (kind, height, …), so
// it is tested with tables of heights. Measures in millimetres.
namespace reportpagination {

// What the page breaking needs to know of a band.
struct Box
{
    ReportBand::Kind kind = ReportBand::Kind::Detail;
    int level = 0;
    double height = 0;
    bool newPage = false;
    int context = 0;
    QString label;                 // a group heading's caption
    std::optional<qint64> balance; // an opening's or detail's running balance
};

struct Geometry
{
    double bodyTop = 0;    // where the first band of a page starts
    double bodyBottom = 0; // where the body of a page ends
    double carry = 4.6;    // height of a carried-balance line
    double continuation = 5.5; // height of the continued-headings line
};

enum class Synthetic { None, Continuation, CarryIn, CarryOut };

struct Item
{
    int band = -1; // index of the band; -1 for a synthetic line
    Synthetic synthetic = Synthetic::None;
    double y = 0;
    qint64 balance = 0; // carried lines
    QString label;      // synthetic lines: their text
};

struct Page
{
    int context = 0;
    std::vector<Item> items;
};

// Lays the bands out page by page, as far as asked: a preview can show the first pages while
// the rest is still being laid out. The bands are read through a function by index (a band may
// be asked for more than once: a heading looks at the lines under it).
class GESTAO_HOST_EXPORT Paginator
{
public:
    using BandAt = std::function<Box(size_t)>;
    Paginator(size_t bandCount, BandAt band, Geometry geometry);

    // Lays out up to `bands` more bands; true when every band is placed.
    bool advance(size_t bands);
    bool done() const { return m_final && m_next >= m_count; }
    // Pages whose content is final (every page once done), the ones taken included.
    int completePages() const;
    // The pages not taken, the first of them numbered pagesTaken().
    const std::vector<Page> &pages() const { return m_pages; }

    // Bands arriving as they are made: there are `count` so far, and `final` says no more will
    // come. Until then a band is placed only once the few after it that decide where it goes
    // are known.
    void setBandCount(size_t count, bool final);
    // Hands over the pages whose content is final, in order; the paginator forgets them.
    std::vector<Page> takeCompletePages();
    int pagesTaken() const { return m_taken; }
    // The first band the pages not taken (or the bands not placed) still refer to.
    size_t firstBandInUse() const;

private:
    double needed(size_t i, const Box &box) const;

    static constexpr size_t kLookahead = 6; // a heading looks at the five bands under it

    size_t m_count;
    bool m_final = true;
    int m_taken = 0;
    BandAt m_band;
    Geometry m_geometry;
    std::vector<Page> m_pages;
    size_t m_next = 0;
    double m_y = 0;
    std::vector<QString> m_captions; // headings of the groups open at this point, by level
    bool m_inBalanceBody = false;    // between an opening balance and its closing
    qint64 m_balance = 0;
};

// Every band at once.
GESTAO_HOST_EXPORT std::vector<Page> paginate(const std::vector<Box> &bands, const Geometry &geometry);

} // namespace reportpagination
