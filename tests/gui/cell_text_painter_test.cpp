// Cells painted through the kept laid-out texts look exactly as the style paints them: the same
// table is painted by the application's cell delegate and by the plain styled delegate, and the
// two pictures must match pixel for pixel, for every kind of cell a table shows (aligned left,
// right and centred, selected, coloured, elided, several lines, empty, the current one, in
// alternating rows, disabled).
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

#include "desktop/cell_editor_delegate.h"
#include "gui/gui_test_support.h"

using namespace billable;

namespace {

QStandardItemModel* makeCells(QObject* parent) {
    auto* model = new QStandardItemModel(0, 4, parent);
    const auto row = [model](std::initializer_list<QStandardItem*> cells) {
        model->appendRow(QList<QStandardItem*>(cells));
    };
    const auto aligned = [](const QString& text, Qt::Alignment alignment) {
        auto* item = new QStandardItem(text);
        item->setTextAlignment(alignment);
        return item;
    };
    row({new QStandardItem(QStringLiteral("Acme Corporation")),
         aligned(QStringLiteral("1,234.50"), Qt::AlignRight | Qt::AlignVCenter),
         aligned(QStringLiteral("Centred"), Qt::AlignCenter),
         new QStandardItem(QStringLiteral("2024-03-01"))});
    auto* negative = aligned(QStringLiteral("-12.00"), Qt::AlignRight | Qt::AlignVCenter);
    negative->setForeground(QColor(0xc6, 0x28, 0x28));
    row({new QStandardItem(QStringLiteral("<b>not rich text</b> & more")), negative,
         new QStandardItem(QString()),
         new QStandardItem(QStringLiteral("Ünïcödé ﬁ ligature ΑΒΓ 日本"))});
    row({new QStandardItem(
             QStringLiteral("A note far too long for its cell, which the style elides at its end")),
         new QStandardItem(QStringLiteral("two\nlines")),
         aligned(QStringLiteral("1:2:5"), Qt::AlignRight | Qt::AlignTop),
         aligned(QStringLiteral("bottom"), Qt::AlignLeft | Qt::AlignBottom)});
    // The same text as a cell above, in another font, placed by its width.
    auto* bold = aligned(QStringLiteral("1,234.50"), Qt::AlignRight | Qt::AlignVCenter);
    QFont font = QApplication::font();
    font.setBold(true);
    bold->setFont(font);
    row({bold, new QStandardItem(QStringLiteral("0:0:0")),
         new QStandardItem(QStringLiteral("  spaced\tand tabbed")),
         new QStandardItem(QStringLiteral("\u05e9\u05dc\u05d5\u05dd right to left"))});
    return model;
}

QImage paintedWith(QAbstractItemDelegate* delegate, bool enabled, bool selectRow, bool alternate) {
    QTableView view;
    view.setAlternatingRowColors(alternate);
    view.setModel(makeCells(&view));
    view.setItemDelegate(delegate);
    delegate->setParent(&view);
    view.resize(620, 220);
    view.horizontalHeader()->resizeSection(0, 160);
    view.verticalHeader()->setDefaultSectionSize(32);
    view.setEnabled(enabled);
    if (selectRow) view.selectRow(1);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) return {};
    // Twice: the second paint is the one made of kept texts.
    view.grab();
    return view.grab().toImage();
}

}  // namespace

class CellTextPainterTest : public QObject {
    Q_OBJECT
private slots:
    void paintsEachCellExactlyAsTheStyleDoes_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("selectRow");
        QTest::addColumn<bool>("alternate");
        QTest::newRow("plain") << true << false << false;
        QTest::newRow("alternating rows") << true << false << true;
        QTest::newRow("selected") << true << true << true;
        QTest::newRow("disabled") << false << true << true;
    }

    void paintsEachCellExactlyAsTheStyleDoes() {
        QFETCH(bool, enabled);
        QFETCH(bool, selectRow);
        QFETCH(bool, alternate);
        const QImage expected = paintedWith(new QStyledItemDelegate, enabled, selectRow, alternate);
        const QImage painted =
            paintedWith(new CellEditorDelegate([] { return QDateTime::currentDateTime(); }),
                        enabled, selectRow, alternate);
        QVERIFY(!expected.isNull());
        QCOMPARE(painted.size(), expected.size());
        int differing = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                if (painted.pixel(x, y) != expected.pixel(x, y)) ++differing;
        if (differing > 0) {
            const QString tag = QString::fromLatin1(QTest::currentDataTag());
            expected.save(QDir::tempPath() + QStringLiteral("/cell-text-expected-%1.png").arg(tag));
            painted.save(QDir::tempPath() + QStringLiteral("/cell-text-painted-%1.png").arg(tag));
        }
        QCOMPARE(differing, 0);
    }
};

QTEST_MAIN(CellTextPainterTest)
#include "cell_text_painter_test.moc"
