#include "manual_pdf.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QVector>
#include <algorithm>
#include <cmath>

namespace virk::docs {

namespace {

constexpr int Resolution = 300;
constexpr double MarginMm = 20;
const QString BodyFace = QStringLiteral("DejaVu Sans");
const QString CodeFace = QStringLiteral("DejaVu Sans Mono");
constexpr int BodyPoints = 10;
constexpr int CodePoints = 9;
// A heading closer than this to the foot of its page goes to the next page, so
// that it never stands alone under its text.
constexpr double HeadingKeepFraction = 0.12;

struct Heading {
  int level = 0;
  QString text;
  int page = 0;  // 0-based page of the body
};

double Millimetres(double mm) { return mm / 25.4 * Resolution; }

QString ReadChapters(const QStringList& chapters, QString& error) {
  QString markdown;
  for (const QString& path : chapters) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      error = path + QStringLiteral(": cannot read");
      return {};
    }
    markdown += QString::fromUtf8(file.readAll()) + QStringLiteral("\n\n");
  }
  return markdown;
}

bool IsCode(const QTextCharFormat& format) {
  return format.fontFixedPitch() ||
         format.fontFamilies().toStringList().contains(QStringLiteral("monospace"));
}

bool IsCodeBlock(const QTextBlock& block) {
  return block.isValid() && block.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage);
}

// The importer marks code only by a family name; give it our face and size, and
// set a code block off from the text as one grey box.
void StyleText(QTextDocument& doc) {
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    QTextCursor cursor(block);
    QTextBlockFormat blockFormat = block.blockFormat();
    const bool codeBlock = IsCodeBlock(block);
    if (codeBlock) {
      blockFormat.setBackground(QColor(0xF0, 0xF0, 0xF0));
      blockFormat.setLeftMargin(Millimetres(3));
      blockFormat.setTopMargin(IsCodeBlock(block.previous()) ? 0 : Millimetres(1));
      blockFormat.setBottomMargin(IsCodeBlock(block.next()) ? 0 : Millimetres(3));
    } else if (const int level = blockFormat.headingLevel(); level > 0) {
      blockFormat.setTopMargin(Millimetres(level == 1 ? 0 : 5));
      blockFormat.setBottomMargin(Millimetres(2));
      if (level == 1 && block != doc.begin())
        blockFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    } else {
      // List items and table cells stand closer together than paragraphs.
      const bool close = block.textList() || QTextCursor(block).currentTable();
      blockFormat.setTopMargin(0);
      blockFormat.setBottomMargin(close ? Millimetres(1) : Millimetres(2));
    }
    cursor.setBlockFormat(blockFormat);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!codeBlock && !IsCode(fragment.charFormat())) continue;
      QTextCursor part(&doc);
      part.setPosition(fragment.position());
      part.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      QTextCharFormat format;
      format.setFontFamilies({CodeFace});
      format.setFontPointSize(CodePoints);
      part.mergeCharFormat(format);
    }
  }
}

void StyleTables(QTextFrame* frame) {
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) {
      QTextTableFormat format = table->format();
      format.setBorder(0.5);
      format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      format.setBorderBrush(QColor(0x99, 0x99, 0x99));
      format.setBorderCollapse(true);
      format.setCellPadding(Millimetres(1));
      format.setCellSpacing(0);
      format.setHeaderRowCount(1);
      format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
      format.setTopMargin(Millimetres(1));
      format.setBottomMargin(Millimetres(3));
      table->setFormat(format);
      for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell header = table->cellAt(0, column);
        QTextTableCellFormat cell = header.format().toTableCellFormat();
        cell.setBackground(QColor(0xE4, 0xE4, 0xEC));
        table->cellAt(0, column).setFormat(cell);
        // After a code block the importer opens the first heading with an empty
        // line and leaves it plain.
        QTextCursor first = header.firstCursorPosition();
        if (first.block().text().isEmpty() && first.position() != header.lastCursorPosition().position())
          first.deleteChar();
        QTextCursor whole = header.firstCursorPosition();
        whole.setPosition(header.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        whole.mergeCharFormat(bold);
      }
    }
    StyleTables(child);
  }
}

int PageOf(const QTextDocument& doc, const QTextBlock& block) {
  const QRectF rect = doc.documentLayout()->blockBoundingRect(block);
  return static_cast<int>(std::floor(rect.top() / doc.pageSize().height()));
}

void CollectTables(QTextFrame* frame, QVector<QTextTable*>& tables) {
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) tables.push_back(table);
    CollectTables(child, tables);
  }
}

// The height of the first line of a cell's text.
double FirstLineHeight(const QTextTableCell& cell) {
  const QTextLayout* layout = cell.firstCursorPosition().block().layout();
  return layout && layout->lineCount() > 0 ? layout->lineAt(0).height() : 0;
}

// The layout breaks a row between pages line by line, so one cell would begin on
// the next page beside its neighbour's end; such a row moves down whole.
void KeepRowsWhole(QTextDocument& doc) {
  const double rowFoot = Millimetres(4);
  const double pageHeight = doc.pageSize().height();
  const QPaintDevice* device = doc.documentLayout()->paintDevice();
  const double paddingScale = device ? device->logicalDpiY() / 96.0 : 1.0;
  QVector<QTextTable*> tables;
  CollectTables(doc.rootFrame(), tables);
  for (QTextTable* table : tables) {
    for (int row = 1; row < table->rows(); ++row) {
      double top = 1e300, bottom = -1e300, firstLine = 0;
      for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        top =
            std::min(top, doc.documentLayout()->blockBoundingRect(cell.firstCursorPosition().block()).top());
        bottom = std::max(
            bottom, doc.documentLayout()->blockBoundingRect(cell.lastCursorPosition().block()).bottom());
        firstLine = std::max(firstLine, FirstLineHeight(cell));
      }
      const double nextPage = (std::floor(top / pageHeight) + 1) * pageHeight;
      // The cell's padding and spacing below its text count too.
      if (bottom + rowFoot <= nextPage) continue;
      // Enough to put every cell's first line across the page's end, whatever the
      // row's height; the layout then starts them all together on the next page.
      // Never less than none: a row that rose would be drawn over the one above.
      // The layout scales a padding by the device's resolution, not a line.
      const double down = std::max(0.0, nextPage - top - firstLine / 2) / paddingScale;
      for (int column = 0; column < table->columns(); ++column) {
        QTextTableCell cell = table->cellAt(row, column);
        QTextTableCellFormat format = cell.format().toTableCellFormat();
        format.setTopPadding(format.topPadding() + down);
        cell.setFormat(format);
      }
    }
  }
}

// Moves headings that fall at the foot of a page to the next one, then lists all
// headings of levels 1 and 2 with their pages.
QVector<Heading> KeepHeadingsWithText(QTextDocument& doc) {
  const double pageHeight = doc.pageSize().height();
  QVector<Heading> headings;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    QTextBlockFormat format = block.blockFormat();
    const int level = format.headingLevel();
    if (level == 0) continue;
    const QRectF rect = doc.documentLayout()->blockBoundingRect(block);
    const double intoPage = std::fmod(rect.bottom(), pageHeight);
    if (level > 1 && intoPage > pageHeight * (1 - HeadingKeepFraction)) {
      format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      QTextCursor(block).setBlockFormat(format);
    }
    if (level <= 2) headings.push_back({level, block.text(), PageOf(doc, block)});
  }
  return headings;
}

QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

void BuildContents(QTextDocument& toc, const QVector<Heading>& headings, int firstBodyPage) {
  QString html =
      QStringLiteral("<h1>Contents</h1><table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">");
  for (const Heading& heading : headings) {
    const bool chapter = heading.level == 1;
    html += QStringLiteral("<tr><td style=\"padding-left:%1px;%2\">%3</td><td align=\"right\">%4</td></tr>")
                .arg(chapter ? 0 : static_cast<int>(Millimetres(6)))
                .arg(chapter ? QStringLiteral("font-weight:bold;") : QString())
                .arg(Escaped(heading.text))
                .arg(heading.page + firstBodyPage);
  }
  toc.setHtml(html + QStringLiteral("</table>"));
}

void PrepareDocument(QTextDocument& doc, QPdfWriter& writer, QSizeF page) {
  doc.documentLayout()->setPaintDevice(&writer);
  doc.setDefaultFont(QFont(BodyFace, BodyPoints));
  doc.setDocumentMargin(0);
  doc.setPageSize(page);
}

void DrawFooter(QPainter& painter, const QRectF& area, int pageNumber, const QString& title) {
  painter.save();
  painter.setFont(QFont(BodyFace, 8));
  painter.setPen(QColor(0x55, 0x55, 0x55));
  painter.drawLine(QPointF(area.left(), area.top()), QPointF(area.right(), area.top()));
  painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, title);
  painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, QString::number(pageNumber));
  painter.restore();
}

void DrawTitlePage(QPainter& painter, const QRectF& area, const ManualLayout& layout) {
  painter.save();
  QRectF band = area;
  band.setTop(area.top() + area.height() * 0.28);
  painter.setFont(QFont(BodyFace, 30, QFont::Bold));
  painter.drawText(band, Qt::AlignHCenter | Qt::AlignTop, layout.title);
  band.setTop(band.top() + Millimetres(20));
  painter.setFont(QFont(BodyFace, 14));
  painter.drawText(band, Qt::AlignHCenter | Qt::AlignTop, layout.subtitle);
  band.setTop(band.top() + Millimetres(12));
  painter.setFont(QFont(BodyFace, 11));
  painter.drawText(band, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Version ") + layout.version);
  painter.restore();
}

// Draws every page of `doc`, numbering them from `firstPage`.
void DrawPages(QPainter& painter, QPdfWriter& writer, QTextDocument& doc, int firstPage, const QRectF& footer,
               const QString& title) {
  const QSizeF page = doc.pageSize();
  for (int i = 0; i < doc.pageCount(); ++i) {
    writer.newPage();
    painter.save();
    painter.translate(0, -i * page.height());
    doc.drawContents(&painter, QRectF(QPointF(0, i * page.height()), page));
    painter.restore();
    DrawFooter(painter, footer, firstPage + i, title);
  }
}

}  // namespace

QString WriteManualPdf(const QString& out, const QStringList& chapters, const ManualLayout& layout) {
  QString error;
  const QString markdown = ReadChapters(chapters, error);
  if (!error.isEmpty()) return error;

  QPdfWriter writer(out);
  writer.setResolution(Resolution);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm),
                                   QPageLayout::Millimeter));
  writer.setTitle(layout.title);
  writer.setCreator(QStringLiteral("VIRK ") + layout.version);

  const QRectF area(0, 0, writer.width(), writer.height());
  const double footerHeight = Millimetres(8);
  const QSizeF bodyPage(area.width(), area.height() - footerHeight - Millimetres(4));
  const QRectF footer(0, area.height() - footerHeight, area.width(), footerHeight);

  QTextDocument body;
  PrepareDocument(body, writer, bodyPage);
  body.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
  StyleText(body);
  StyleTables(body.rootFrame());
  KeepRowsWhole(body);
  const QVector<Heading> headings = KeepHeadingsWithText(body);

  // The contents come before the body, so their length sets the body's first page.
  QTextDocument toc;
  PrepareDocument(toc, writer, bodyPage);
  BuildContents(toc, headings, 0);
  const int tocPages = toc.pageCount();
  const int firstBodyPage = 2 + tocPages;
  BuildContents(toc, headings, firstBodyPage);

  QPainter painter;
  if (!painter.begin(&writer)) return out + QStringLiteral(": cannot write");
  DrawTitlePage(painter, area, layout);
  // DrawPages starts each page with newPage(): the title page is already open.
  DrawPages(painter, writer, toc, 2, footer, layout.title);
  DrawPages(painter, writer, body, firstBodyPage, footer, layout.title);
  if (!painter.end()) return out + QStringLiteral(": cannot write");
  return {};
}

}  // namespace virk::docs
