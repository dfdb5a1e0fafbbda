#pragma once

#include "host/report/reportcanvas.h"

#include <QByteArray>
#include <QDateTime>
#include <QPageLayout>
#include <QString>

#include <array>
#include <deque>
#include <future>
#include <memory>
#include <vector>

class QIODevice;

// The report's pages written straight into a PDF file as they are drawn, one page at a time:
// standard PDF objects, the four faces of the report embedded as TrueType subsets (written once,
// at the end, with their widths and the map back to the characters, so the text can be found and
// copied with its accents), every page's drawing compressed with zlib. A page may leave room for
// texts known only at the end (the page count): a form of its own, written by finish().
class ReportPdfWriter final : public ReportCanvas
{
public:
    ReportPdfWriter(QIODevice &out, const QPageLayout &pageLayout, int compressionLevel = 1);
    ~ReportPdfWriter() override;

    void setInfo(const QString &title, const QString &creator);

    // withLateText: the page draws its form of late texts.
    void beginPage(bool withLateText);
    void endPage();
    int pageCount() const { return int(m_pages.size()); }

    // The late texts of a page (0-based), drawn between these two calls.
    void beginLateText(int page);
    void endLateText();

    // Writes the fonts, the page tree and the cross-reference table. False when the device
    // failed somewhere along the way.
    bool finish();
    bool failed() const { return m_failed; }

    void fill(const QRectF &rect, const QColor &color) override;
    void line(const QPointF &from, const QPointF &to, double width, const QColor &color) override;
    void glyphs(const ReportFont &font, double x, double baseline, const std::vector<quint32> &glyphs,
                const std::vector<int> &advances, double scaleX, const QColor &color) override;

private:
    struct FaceUse
    {
        const ReportFace *face = nullptr;
        std::vector<bool> glyphs;
    };
    struct PageRecord
    {
        int page = 0;
        int form = 0; // 0: none
    };

    int newObject();
    void beginObject(int id);
    void write(const QByteArray &bytes);
    void flush();
    void compressLater(int id, QByteArray data);
    void writeCompressed(bool all);
    void writeStream(int id, const QByteArray &dict, const QByteArray &data, bool compress);
    void startContent();
    void pageTransform(QByteArray &out) const;
    void endText();
    void setFill(const QColor &color);
    void setStroke(const QColor &color, double width);
    int faceIndex(const ReportFace *face);
    void writeFaces();

    QIODevice &m_device;
    QPageLayout m_pageLayout;
    int m_level;
    QString m_title;
    QString m_creator;
    QDateTime m_created = QDateTime::currentDateTime();
    QByteArray m_buffer;
    qint64 m_position = 0;
    bool m_failed = false;
    std::vector<qint64> m_offsets; // by object number; -1 until written
    std::vector<PageRecord> m_pages;
    std::array<FaceUse, 4> m_faces;
    std::array<int, 4> m_faceObjects{}; // first of the five objects of each face

    struct Pending
    {
        int id = 0;
        std::future<QByteArray> body;
    };
    std::deque<Pending> m_pending;

    QByteArray m_content;
    int m_lateForm = 0;
    bool m_inText = false;
    int m_font = -1;
    double m_fontSize = 0;
    QRgb m_fillColor = 0;
    QRgb m_strokeColor = 0;
    double m_lineWidth = -1;
    double m_textScale = 1.0; // horizontal scaling in force
    double m_lineX = 0;       // where the last run of the text object started
    double m_lineY = 0;
};
