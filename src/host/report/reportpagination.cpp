/*
 * Lays bands out top to bottom, keeping one open page at the back of m_pages and a running height
 * m_y. advance() places bands in index order and, when one doesn't fit, closes the page and starts
 * another with the continuation and carry lines it needs. When bands arrive in stages, the caller
 * repeats setBandCount(), advance(), takeCompletePages() and firstBandInUse(), and can then drop
 * the bands before that index.
 */
#include "host/report/reportpagination.h"

#include <QStringList>

namespace reportpagination {

using Kind = ReportBand::Kind;

Paginator::Paginator(size_t bandCount, BandAt band, Geometry geometry)
    : m_count(bandCount), m_band(std::move(band)), m_geometry(geometry)
{
    m_pages.push_back({bandCount == 0 ? 0 : m_band(0).context, {}});
    m_y = m_geometry.bodyTop;
}

int Paginator::completePages() const
{
    return m_taken + (done() ? int(m_pages.size()) : int(m_pages.size()) - 1);
}

void Paginator::setBandCount(size_t count, bool final)
{
    m_count = count;
    m_final = final;
}

std::vector<Page> Paginator::takeCompletePages()
{
    // The last page can still gain bands or a carry line, so it is held back until every band is
    // placed.
    const size_t complete = done() ? m_pages.size() : m_pages.size() - 1;
    std::vector<Page> out(std::make_move_iterator(m_pages.begin()),
                          std::make_move_iterator(m_pages.begin() + qsizetype(complete)));
    m_pages.erase(m_pages.begin(), m_pages.begin() + qsizetype(complete));
    m_taken += int(complete);
    return out;
}

size_t Paginator::firstBandInUse() const
{
    // Synthetic lines have no band (-1) and are passed over. With no placed band left, the next
    // one to place is the answer.
    for (const Page &page : m_pages) {
        for (const Item &item : page.items) {
            if (item.band >= 0)
                return size_t(item.band);
        }
    }
    return m_next;
}

// Room a band needs on its page: a heading stays with the first lines under it, totals with
// the closing balance.
double Paginator::needed(size_t i, const Box &box) const
{
    // A heading of 8 followed by a detail of 5 needs 13, so it isn't left alone at the foot.
    double need = box.height;
    if (box.kind == Kind::GroupHeader) {
        for (size_t j = i + 1; j < m_count && j < i + 6; ++j) {
            const Box next = m_band(j);
            need += next.height;
            if (next.kind == Kind::Detail || next.kind == Kind::Empty)
                break;
        }
    } else if (box.kind == Kind::Totals && i + 1 < m_count) {
        const Box next = m_band(i + 1);
        if (next.kind == Kind::Closing)
            need += next.height;
    }
    return need;
}

bool Paginator::advance(size_t bands)
{
    // With 10 bands known and more to come, only 0 to 3 are placed; a heading at 3 looks as far as
    // 8.
    const size_t placeable = m_final ? m_count : (m_count > kLookahead ? m_count - kLookahead : 0);
    for (size_t n = 0; n < bands && m_next < placeable; ++n, ++m_next) {
        const size_t i = m_next;
        const Box b = m_band(i);
        // A paginator built with no bands couldn't read this context in its constructor.
        if (i == 0)
            m_pages.back().context = b.context;
        // The balance state still describes the bands before this one, which is the amount to
        // carry.
        const bool carries = m_inBalanceBody
                             && (b.kind == Kind::Detail || b.kind == Kind::Totals || b.kind == Kind::Empty);
        const double reserve = carries ? m_geometry.carry : 0.0;
        const bool forced = b.newPage && !m_pages.back().items.empty();
        // A band taller than the body still goes on an empty page, so no blank page is made and
        // the loop moves on.
        if (forced || (m_y + needed(i, b) > m_geometry.bodyBottom - reserve && !m_pages.back().items.empty())) {
            if (carries)
                m_pages.back().items.push_back({-1, Synthetic::CarryOut, m_y, m_balance, QStringLiteral("A transportar")});
            m_pages.push_back({b.context, {}});
            m_y = m_geometry.bodyTop;
            // A level 1 heading replaces every open group, so nothing is repeated; a level 3
            // heading repeats levels 1 and 2.
            if (b.kind != Kind::GroupHeader || b.level > 1) {
                QStringList open;
                const int upto = b.kind == Kind::GroupHeader ? b.level - 1 : int(m_captions.size());
                for (int l = 0; l < upto && l < int(m_captions.size()); ++l) {
                    if (!m_captions[size_t(l)].isEmpty())
                        open.append(m_captions[size_t(l)]);
                }
                if (!open.isEmpty()) {
                    m_pages.back().items.push_back({-1, Synthetic::Continuation, m_y, 0,
                                                    open.join(QStringLiteral("  ·  ")) + QStringLiteral(" (continuação)")});
                    m_y += m_geometry.continuation;
                }
            }
            if (carries) {
                m_pages.back().items.push_back({-1, Synthetic::CarryIn, m_y, m_balance, QStringLiteral("Transporte")});
                m_y += m_geometry.carry;
            }
        }
        m_pages.back().items.push_back({int(i), Synthetic::None, m_y, 0, {}});
        m_y += b.height;

        switch (b.kind) {
        case Kind::GroupHeader:
            // Resizing drops the captions of deeper groups, which this heading has ended; skipped
            // levels stay empty.
            m_captions.resize(size_t(std::max(b.level, 1)));
            m_captions[size_t(std::max(b.level, 1) - 1)] = b.label;
            break;
        case Kind::Opening:
        case Kind::Detail:
            m_inBalanceBody = b.balance.has_value();
            m_balance = b.balance.value_or(0);
            break;
        case Kind::Closing:
            m_inBalanceBody = false;
            break;
        default:
            break;
        }
    }
    return done();
}

std::vector<Page> paginate(const std::vector<Box> &bands, const Geometry &geometry)
{
    Paginator p(bands.size(), [&](size_t i) { return bands[i]; }, geometry);
    p.advance(bands.size());
    return p.pages();
}

} // namespace reportpagination
