/*
 * Checks eleven generated filter dialogs against tables of expected text, so that a change in a
 * form shows up as a differing line. Each form class is wrapped in a function object that lays it
 * out on a given dialog, which lets forms of unrelated types share one table column. A test builds
 * a fresh dialog, runs the set-up on it and then reads the result back by object name, since the
 * form object itself no longer exists. Layout and properties are compared before the dialog is
 * shown; buttons, radio buttons and size limits are tried on shown ones.
 */
#include "formtree.h"
#include "modaldriver.h"
#include "ui_cassreportfilter.h"
#include "ui_reportnightsfilter.h"
#include "ui_reportsfrdofilter.h"
#include "ui_reportspaideducationpaymentsfilter.h"
#include "ui_reportspayerpaymentsfilter.h"
#include "ui_reportspaymentfilter.h"
#include "ui_reportsphfilter.h"
#include "ui_reportsroomsfilter.h"
#include "ui_reportsroutelistfilter.h"
#include "ui_reportssvodcassfilter.h"
#include "ui_reportstransportpaymentsfilter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <functional>

// Lays a form out on the dialog; the form object goes, the widgets stay.
using Setup = std::function<void(QDialog *)>;
// Test columns and QFETCH work through Qt's meta types, which do not know a std::function by
// themselves. The macro has to stand at global scope, ahead of the first addColumn<Setup>(), or
// that call does not compile.
Q_DECLARE_METATYPE(Setup)

namespace {

// The form type is fixed at compile time, but the returned function has the same type for every
// form. That is what lets one column or one list hold set-ups of classes that have no common base.
template<typename Form>
Setup setupOf()
{
    // The form holds plain pointers to the widgets while the dialog, as their parent, owns them.
    // When the local form goes, only those pointers are lost, so the tests reach the widgets with
    // findChild() and the dialog deletes them at its end.
    return [](QDialog *dialog) {
        Form form;
        form.setupUi(dialog);
    };
}

// Pairs a set-up with the class name of its form. The name serves as row name, as the object name
// expected on an unnamed dialog and as the translation context, so it has to match the form's
// class exactly.
struct FormCase
{
    // Points to a string literal, so it stays valid however the case is copied.
    const char *name;
    Setup setup;
};

// The tests on preset names, translation and buttons take their rows from this list, so a form
// added here is covered by all three. Its layout and properties still need rows of their own,
// because those expectations are written out by hand.
QList<FormCase> allForms()
{
    return {
        {"ReportsRoomsFilter", setupOf<Ui::ReportsRoomsFilter>()},
        {"ReportNightsFilter", setupOf<Ui::ReportNightsFilter>()},
        {"CassReportFilter", setupOf<Ui::CassReportFilter>()},
        {"ReportsSvodCassFilter", setupOf<Ui::ReportsSvodCassFilter>()},
        {"ReportsTransportPaymentsFilter", setupOf<Ui::ReportsTransportPaymentsFilter>()},
        {"ReportsRouteListFilter", setupOf<Ui::ReportsRouteListFilter>()},
        {"ReportsPaidEducationPaymentsFilter", setupOf<Ui::ReportsPaidEducationPaymentsFilter>()},
        {"ReportsPaymentFilter", setupOf<Ui::ReportsPaymentFilter>()},
        {"ReportsPayerPaymentsFilter", setupOf<Ui::ReportsPayerPaymentsFilter>()},
        {"ReportsPhFilter", setupOf<Ui::ReportsPhFilter>()},
        {"ReportsFRDOFilter", setupOf<Ui::ReportsFRDOFilter>()},
    };
}

// 16777215 is 2^24 - 1, the value Qt reports for a maximum width or height that nobody has set. A
// form expected to have this maximum size therefore sets no upper limit in either direction.
const QString noLimit = QStringLiteral("16777215x16777215");

} // namespace

// The eleven filter forms: what they create, in which order, where and how.
class TestReportFilterForms : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test takes these slots in pairs and fails a row on its first mismatch without giving up
    // the rows after it, so one changed form does not hide another.
    void layout_data();
    void layout();
    void properties_data();
    void properties();
    // This pair and the next two go through allForms(); the layout, property and radio button
    // tests have rows written by hand.
    void presetNameKept_data();
    void presetNameKept();
    void textsTranslatedInTheFormsContext_data();
    void textsTranslatedInTheFormsContext();
    void buttonsEndTheRun_data();
    void buttonsEndTheRun();
    void radioButtonsExcludeEachOther_data();
    void radioButtonsExcludeEachOther();
    // Has no rows: a single run takes the forms with limits worth trying one after the other, so a
    // failure in an early one leaves the later ones untried.
    void sizeLimitsHold();
};

// A line of the tree reads parent[place] item. In a box layout the place is an index, in a grid it
// is row,column, followed by rows x columns where the item spans more than one cell:
// "gridLayout[2,0 1x3] buttonBox" starts in row 2, column 0 and covers one row and three columns.
// A spacer has no name and shows its size hint with its horizontal/vertical policy instead.
void TestReportFilterForms::layout_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("name");
    // The size that the set-up gives the dialog, read before showing it, when the layout has not
    // yet had a chance to enlarge it.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("children"); // kind and name of the dialog's widgets and top layout, in creation order
    // Holds the nested layouts as well, which the list of children leaves out because their parent
    // is a layout and not the dialog.
    QTest::addColumn<QStringList>("tree");

    // Within a layout the lines follow the order in which items were added, not their place on
    // screen: floor comes first although it stands in column 4, behind the date, the time and its
    // own label. Row 1 of the grid is empty, and the type list spans columns 1 to 5, the full
    // width of the row above apart from the label's column.
    QTest::newRow("rooms") << setupOf<Ui::ReportsRoomsFilter>() << "ReportsRoomsFilter" << QSize(507, 152)
                           << "Фильтр"
                           << QStringList{"QVBoxLayout verticalLayout", "QComboBox floor", "QLabel label",
                                          "QTimeEdit timeEdit", "QLabel label_2", "QDateEdit dateEdit",
                                          "QLabel label_3", "QComboBox type", "QRadioButton free",
                                          "QRadioButton occupied", "QRadioButton all", "QDialogButtonBox buttonBox"}
                           << QStringList{"verticalLayout[0] horizontalLayout",
                                          "horizontalLayout[0] gridLayout",
                                          "gridLayout[0,4] floor",
                                          "gridLayout[0,0] label",
                                          "gridLayout[0,2] timeEdit",
                                          "gridLayout[0,3] label_2",
                                          "gridLayout[0,1] dateEdit",
                                          "gridLayout[2,0] label_3",
                                          "gridLayout[0,5] spacer 40x20 Expanding/Minimum",
                                          "gridLayout[2,1 1x5] type",
                                          "horizontalLayout[1] verticalLayout_2",
                                          "verticalLayout_2[0] free",
                                          "verticalLayout_2[1] occupied",
                                          "verticalLayout_2[2] all",
                                          "verticalLayout_2[3] spacer 20x40 Minimum/Expanding",
                                          "verticalLayout[1] buttonBox"};
    // The grid begins at row 1, leaving row 0 without an item. The start date is created ahead of
    // its label, so the order of creation differs from the reading order here too.
    QTest::newRow("nights") << setupOf<Ui::ReportNightsFilter>() << "ReportNightsFilter" << QSize(326, 126)
                            << "Dialog"
                            << QStringList{"QVBoxLayout verticalLayout", "QDateEdit start", "QLabel label",
                                           "QLabel label_2", "QDateEdit end", "QDialogButtonBox buttonBox"}
                            << QStringList{"verticalLayout[0] gridLayout", "gridLayout[1,1] start",
                                           "gridLayout[1,0] label", "gridLayout[2,0] label_2", "gridLayout[2,1] end",
                                           "verticalLayout[1] buttonBox"};
    // The smallest form shows the difference between the two lists: horizontalLayout is missing
    // from the children, being nested, and appears in the tree as the first item of
    // verticalLayout.
    QTest::newRow("cash") << setupOf<Ui::CassReportFilter>() << "CassReportFilter" << QSize(216, 78) << "Dialog"
                          << QStringList{"QVBoxLayout verticalLayout", "QLabel label", "QDateEdit dateEdit",
                                         "QDialogButtonBox buttonBox"}
                          << QStringList{"verticalLayout[0] horizontalLayout", "horizontalLayout[0] label",
                                         "horizontalLayout[1] dateEdit", "verticalLayout[1] buttonBox"};
    // The end date is created first and the start date only after the button box, although the
    // start stands to the left of it in column 1. As the layout test derives the focus order from
    // this list, it expects end, buttonBox, start, label. Sorting the names by their place would
    // change what the test demands.
    QTest::newRow("cash summary") << setupOf<Ui::ReportsSvodCassFilter>() << "ReportsSvodCassFilter"
                                  << QSize(341, 111) << "Dialog"
                                  << QStringList{"QGridLayout gridLayout", "QDateEdit end",
                                                 "QDialogButtonBox buttonBox", "QDateEdit start", "QLabel label"}
                                  << QStringList{"gridLayout[1,2] end", "gridLayout[2,0 1x2] buttonBox",
                                                 "gridLayout[1,1] start", "gridLayout[1,0] label"};
    // The period's editors sit in a nested row that covers columns 1 to 3, above the route label
    // and its two buttons. The spacer at the end of that row takes up the spare width, so the
    // editors stay together on the left. The button box spans columns 0 to 2 and leaves the column
    // of the remove button free.
    QTest::newRow("transport") << setupOf<Ui::ReportsTransportPaymentsFilter>() << "ReportsTransportPaymentsFilter"
                               << QSize(619, 109) << "Dialog"
                               << QStringList{"QGridLayout gridLayout", "QLabel label",
                                              "QDialogButtonBox buttonBox", "QLabel label_2",
                                              "QPushButton selectRouteButton", "QLabel routeLabel",
                                              "QPushButton removeRouteButton", "QDateEdit startDateEdit",
                                              "QTimeEdit startTimeEdit", "QLabel label_3", "QDateEdit endDateEdit",
                                              "QTimeEdit endTimeEdit"}
                               << QStringList{"gridLayout[0,0] label",
                                              "gridLayout[3,0 1x3] buttonBox",
                                              "gridLayout[1,0] label_2",
                                              "gridLayout[1,2] selectRouteButton",
                                              "gridLayout[1,1] routeLabel",
                                              "gridLayout[1,3] removeRouteButton",
                                              "gridLayout[0,1 1x3] horizontalLayout",
                                              "horizontalLayout[0] startDateEdit",
                                              "horizontalLayout[1] startTimeEdit",
                                              "horizontalLayout[2] label_3",
                                              "horizontalLayout[3] endDateEdit",
                                              "horizontalLayout[4] endTimeEdit",
                                              "horizontalLayout[5] spacer 40x20 Expanding/Minimum"};
    // Similar to the transport form, but the route buttons stand in columns 3 and 4 and column 2
    // has no item of its own; only the button box reaches across it. The nested row with date and
    // time takes the single cell [0,1], not a span.
    QTest::newRow("excursion") << setupOf<Ui::ReportsRouteListFilter>() << "ReportsRouteListFilter"
                               << QSize(489, 108) << "Dialog"
                               << QStringList{"QGridLayout gridLayout", "QLabel label", "QLabel label_2",
                                              "QLabel routeLabel", "QPushButton selectRouteButton",
                                              "QPushButton removeRouteButton", "QDialogButtonBox buttonBox",
                                              "QDateEdit dateEdit", "QTimeEdit timeEdit"}
                               << QStringList{"gridLayout[0,0] label",
                                              "gridLayout[1,0] label_2",
                                              "gridLayout[1,1] routeLabel",
                                              "gridLayout[1,3] selectRouteButton",
                                              "gridLayout[1,4] removeRouteButton",
                                              "gridLayout[2,0 1x3] buttonBox",
                                              "gridLayout[0,1] horizontalLayout",
                                              "horizontalLayout[0] dateEdit",
                                              "horizontalLayout[1] timeEdit",
                                              "horizontalLayout[2] spacer 40x20 Expanding/Minimum"};
    // The label for the program spans columns 1 and 2, so it is as wide as the two date editors
    // below it together, and the button that selects a program stands alone in column 3.
    QTest::newRow("paid education")
        << setupOf<Ui::ReportsPaidEducationPaymentsFilter>() << "ReportsPaidEducationPaymentsFilter"
        << QSize(476, 200) << "Dialog"
        << QStringList{"QVBoxLayout verticalLayout", "QLabel label", "QLabel program",
                       "QPushButton select_program", "QLabel label_3", "QDateEdit date_start", "QDateEdit date_end",
                       "QDialogButtonBox buttonBox"}
        << QStringList{"verticalLayout[0] gridLayout", "gridLayout[0,0] label", "gridLayout[0,1 1x2] program",
                       "gridLayout[0,3] select_program", "gridLayout[1,0] label_3", "gridLayout[1,1] date_start",
                       "gridLayout[1,2] date_end", "verticalLayout[1] buttonBox"};
    // The outer row holds two halves: the grid with period, stream and check box at index 0 and
    // the column of radio buttons at index 1. The spacer below the radio buttons pushes them to
    // the top when the dialog gets higher.
    QTest::newRow("settlement sheet")
        << setupOf<Ui::ReportsPaymentFilter>() << "ReportsPaymentFilter" << QSize(598, 222) << "Фильтр"
        << QStringList{"QVBoxLayout verticalLayout", "QDateEdit per_start", "QDateEdit per_end", "QLabel label_3",
                       "QCheckBox dolg_only", "QComboBox stream", "QLabel label", "QRadioButton listeners",
                       "QRadioButton guests", "QRadioButton all", "QDialogButtonBox buttonBox"}
        << QStringList{"verticalLayout[0] horizontalLayout_5",
                       "horizontalLayout_5[0] gridLayout",
                       "gridLayout[1,1] per_start",
                       "gridLayout[1,2] per_end",
                       "gridLayout[1,0] label_3",
                       "gridLayout[2,0 1x3] dolg_only",
                       "gridLayout[0,1 1x2] stream",
                       "gridLayout[0,0] label",
                       "horizontalLayout_5[1] verticalLayout_2",
                       "verticalLayout_2[0] listeners",
                       "verticalLayout_2[1] guests",
                       "verticalLayout_2[2] all",
                       "verticalLayout_2[3] spacer 20x40 Minimum/Expanding",
                       "verticalLayout[1] buttonBox"};
    // Rows 0, 2 and 3 are in use, row 1 is not. The payer's widgets in row 2 are created around
    // the button box, while the dates of row 0 come last, so Tab reaches the dates after the
    // payer's buttons.
    QTest::newRow("contract sheet")
        << setupOf<Ui::ReportsPayerPaymentsFilter>() << "ReportsPayerPaymentsFilter" << QSize(402, 108) << "Dialog"
        << QStringList{"QGridLayout gridLayout", "QLabel label_2", "QDialogButtonBox buttonBox",
                       "QPushButton selectPayerButton", "QLabel payerLabel", "QLabel label",
                       "QPushButton resetButton", "QDateEdit dateStart", "QDateEdit dateEnd"}
        << QStringList{"gridLayout[2,0] label_2",
                       "gridLayout[3,0 1x3] buttonBox",
                       "gridLayout[2,2] selectPayerButton",
                       "gridLayout[2,1] payerLabel",
                       "gridLayout[0,0] label",
                       "gridLayout[2,3] resetButton",
                       "gridLayout[0,1 1x2] horizontalLayout",
                       "horizontalLayout[0] dateStart",
                       "horizontalLayout[1] dateEnd",
                       "horizontalLayout[2] spacer 40x20 Expanding/Minimum"};
    // The one form here whose button box shares its row with another button: the export button
    // stands at index 0, the spacer at index 1 pushes the box to the right edge.
    QTest::newRow("student list")
        << setupOf<Ui::ReportsPhFilter>() << "ReportsPhFilter" << QSize(698, 170) << "Фильтр"
        << QStringList{"QVBoxLayout verticalLayout", "QLabel label_3", "QLabel label_4", "QLabel label",
                       "QCheckBox fact", "QComboBox learning_programm", "QComboBox streams", "QDateEdit dateEdit",
                       "QDateEdit dateEdit_2", "QPushButton export_button", "QDialogButtonBox buttonBox"}
        << QStringList{"verticalLayout[0] gridLayout",
                       "gridLayout[0,0] label_3",
                       "gridLayout[2,0] label_4",
                       "gridLayout[1,0] label",
                       "gridLayout[3,2] fact",
                       "gridLayout[0,1 1x2] learning_programm",
                       "gridLayout[1,1 1x2] streams",
                       "gridLayout[2,1] dateEdit",
                       "gridLayout[2,2] dateEdit_2",
                       "verticalLayout[1] horizontalLayout",
                       "horizontalLayout[0] export_button",
                       "horizontalLayout[1] spacer 40x20 Expanding/Minimum",
                       "horizontalLayout[2] buttonBox"};
    // The button box is created first although it stands in the last row, so the focus order
    // starts with it.
    QTest::newRow("frdo") << setupOf<Ui::ReportsFRDOFilter>() << "ReportsFRDOFilter" << QSize(349, 102) << "Dialog"
                          << QStringList{"QGridLayout gridLayout", "QDialogButtonBox buttonBox", "QComboBox streams",
                                         "QLabel label", "QComboBox group", "QLabel label_2"}
                          << QStringList{"gridLayout[2,0 1x3] buttonBox", "gridLayout[0,1 1x2] streams",
                                         "gridLayout[0,0] label", "gridLayout[1,1 1x2] group",
                                         "gridLayout[1,0] label_2"};
}

// Compares one form with its row in four steps: the dialog's own data, its direct children, the
// tree of its layouts and the focus order. The dialog is not shown, so the size is the one from
// the set-up and not one corrected by a layout or a window system.
void TestReportFilterForms::layout()
{
    QFETCH(Setup, setup);
    // Only this list is fetched into a variable, because it is used twice, here and for the focus
    // order. QTEST fetches the other columns itself by the name given to it.
    QFETCH(QStringList, children);
    QDialog dialog;
    setup(&dialog);

    QTEST(dialog.objectName(), "name");
    QTEST(dialog.size(), "size");
    QTEST(dialog.windowTitle(), "title");

    QStringList created;
    // children() returns objects in the order in which they were added to the parent, which here
    // is the order of creation. Objects that are neither widget nor layout are passed over, so
    // helpers of another kind do not disturb the comparison.
    for (QObject *child : dialog.children()) {
        if (child->isWidgetType() || qobject_cast<QLayout *>(child))
            created << QStringLiteral("%1 %2").arg(QString::fromLatin1(child->metaObject()->className()),
                                                    child->objectName());
    }
    QCOMPARE(created, children);

    QTEST(FormTree::layoutTree(dialog.layout()), "tree");

    // Tab moves through the widgets in the order in which they were created.
    QStringList expectedChain;
    // Derives the names from the expected children. "QVBoxLayout verticalLayout" is dropped, since
    // layouts take no part in the focus chain, and "QComboBox floor" becomes "floor". The space in
    // the search text ties the match to the kind, because the object name ends the string.
    for (const QString &child : children) {
        if (!child.contains(QLatin1String("Layout ")))
            expectedChain << child.section(QLatin1Char(' '), 1);
    }
    QStringList chain;
    // The focus chain is a ring that includes the dialog, so walking from the dialog until it
    // comes round again visits each widget once. Labels are in the chain as well, even though Tab
    // does not stop at them.
    for (QWidget *w = dialog.nextInFocusChain(); w != &dialog; w = w->nextInFocusChain()) {
        // Composite widgets bring inner ones into the chain, such as the OK button whose parent is
        // the button box. Only direct children of the dialog are compared, as only those are named
        // in the table.
        if (w->parentWidget() == &dialog)
            chain << w->objectName();
    }
    QCOMPARE(chain, expectedChain);
}

// The value is the text that FormTree::propertyText() gives for a property: sizes as width x
// height, size policies as horizontal/vertical, flags joined with a bar, and nothing after the
// equals sign for an empty text. The rows name selected properties; one that is not listed may
// change without failing here.
void TestReportFilterForms::properties_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("expected"); // "object.property=value"

    // Each row contains the horizontal orientation, the Ok|Cancel pair and one of the two centring
    // lines: rooms, cash, settlement sheet and frdo centre their buttons, the other seven do not.
    const QString centred = QStringLiteral("buttonBox.centerButtons=true");
    const QString notCentred = QStringLiteral("buttonBox.centerButtons=false");
    const QString horizontal = QStringLiteral("buttonBox.orientation=Horizontal");
    const QString okCancel = QStringLiteral("buttonBox.standardButtons=Ok|Cancel");

    // Minimum and maximum height of the button box are both 24, which fixes its height while the
    // width stays free up to 999999. The time format "H:00" prints the hour and two literal zeros,
    // so 9:30 reads 9:00. A count of 0 means that the form brings no entries for its lists;
    // whoever uses the dialog has to fill them.
    QTest::newRow("rooms") << setupOf<Ui::ReportsRoomsFilter>()
                           << QStringList{"ReportsRoomsFilter.minimumSize=321x138",
                                          "ReportsRoomsFilter.maximumSize=" + noLimit,
                                          "floor.editable=false",
                                          "floor.count=0",
                                          "label.text=Дата",
                                          "timeEdit.displayFormat=H:00",
                                          "timeEdit.calendarPopup=false",
                                          "timeEdit.sizePolicy=Maximum/Fixed",
                                          "label_2.text=Этаж",
                                          "dateEdit.calendarPopup=true",
                                          "dateEdit.sizePolicy=Minimum/Fixed",
                                          "label_3.text=Вид номера",
                                          "type.count=0",
                                          "free.text=Свободные",
                                          "free.checked=false",
                                          "occupied.text=Занятые",
                                          "occupied.checked=false",
                                          "all.text=Все",
                                          "all.checked=true",
                                          horizontal,
                                          okCancel,
                                          centred,
                                          "buttonBox.minimumSize=0x24",
                                          "buttonBox.maximumSize=999999x24"};
    // A minimum of 0x0 and a maximum without limit state that the form sets no bounds of its own,
    // neither for the dialog nor for its button box.
    QTest::newRow("nights") << setupOf<Ui::ReportNightsFilter>()
                            << QStringList{"ReportNightsFilter.minimumSize=0x0",
                                           "ReportNightsFilter.maximumSize=" + noLimit,
                                           "start.calendarPopup=true",
                                           "label.text=Начало отчетного периода",
                                           "label_2.text=Конец отчетного периода",
                                           "end.calendarPopup=true",
                                           horizontal,
                                           okCancel,
                                           notCentred,
                                           "buttonBox.maximumSize=" + noLimit};
    QTest::newRow("cash") << setupOf<Ui::CassReportFilter>()
                          << QStringList{"label.text=Дата оплаты:", "dateEdit.calendarPopup=true", horizontal, okCancel,
                                         centred};
    // The maximum equals the size in the layout table, 341x111, so the dialog opens at its limit
    // and cannot be enlarged. The minimum of 0x0 holds only until the dialog is shown, when the
    // layout sets one; sizeLimitsHold() relies on that difference.
    QTest::newRow("cash summary") << setupOf<Ui::ReportsSvodCassFilter>()
                                  << QStringList{"ReportsSvodCassFilter.maximumSize=341x111",
                                                 "ReportsSvodCassFilter.minimumSize=0x0",
                                                 "end.displayFormat=dd.MM.yyyy",
                                                 "end.calendarPopup=true",
                                                 "start.displayFormat=dd.MM.yyyy",
                                                 "start.calendarPopup=true",
                                                 "label.text=Период оплаты",
                                                 horizontal,
                                                 okCancel,
                                                 notCentred};
    // Editors with 26 as both minimum and maximum height keep one height while 16777215 leaves
    // their width unbounded. In the route's row the buttons are fixed and only the empty route
    // label expands, so it takes the width that is left. Both times start at midnight, which makes
    // the initial period run from 00:00 to 00:00 of the chosen dates.
    QTest::newRow("transport") << setupOf<Ui::ReportsTransportPaymentsFilter>()
                               << QStringList{"label.text=Период",
                                              horizontal,
                                              okCancel,
                                              notCentred,
                                              "label_2.text=Маршрут",
                                              "label_2.sizePolicy=Fixed/Preferred",
                                              "selectRouteButton.text=Выбрать",
                                              "selectRouteButton.sizePolicy=Fixed/Fixed",
                                              "routeLabel.text=",
                                              "routeLabel.sizePolicy=Expanding/Preferred",
                                              "routeLabel.frameShape=Panel",
                                              "routeLabel.frameShadow=Sunken",
                                              "removeRouteButton.text=X",
                                              "removeRouteButton.sizePolicy=Fixed/Fixed",
                                              "removeRouteButton.maximumSize=30x25",
                                              "startDateEdit.sizePolicy=Fixed/Fixed",
                                              "startDateEdit.minimumSize=100x26",
                                              "startDateEdit.maximumSize=16777215x26",
                                              "startDateEdit.calendarPopup=true",
                                              "startDateEdit.displayFormat=dd.MM.yyyy",
                                              "startTimeEdit.sizePolicy=Fixed/Fixed",
                                              "startTimeEdit.minimumSize=60x26",
                                              "startTimeEdit.maximumSize=16777215x26",
                                              "startTimeEdit.displayFormat=HH:mm",
                                              "startTimeEdit.time=00:00:00.000",
                                              "label_3.text=-",
                                              "endDateEdit.sizePolicy=Fixed/Fixed",
                                              "endDateEdit.minimumSize=100x26",
                                              "endDateEdit.maximumSize=16777215x26",
                                              "endDateEdit.calendarPopup=true",
                                              "endDateEdit.displayFormat=dd.MM.yyyy",
                                              "endTimeEdit.sizePolicy=Fixed/Fixed",
                                              "endTimeEdit.minimumSize=60x26",
                                              "endTimeEdit.maximumSize=16777215x26",
                                              "endTimeEdit.displayFormat=HH:mm",
                                              "endTimeEdit.time=00:00:00.000"};
    // The date editor is held to a height of 26 by equal limits, but the time editor has 26 only
    // as a minimum and no maximum. What keeps it from growing is its fixed size policy, so that
    // line matters here more than for the date.
    QTest::newRow("excursion") << setupOf<Ui::ReportsRouteListFilter>()
                               << QStringList{"label.text=Период",
                                              "label_2.text=Маршрут",
                                              "label_2.sizePolicy=Fixed/Preferred",
                                              "routeLabel.text=",
                                              "routeLabel.sizePolicy=Expanding/Preferred",
                                              "routeLabel.frameShape=Panel",
                                              "routeLabel.frameShadow=Sunken",
                                              "selectRouteButton.text=Выбрать",
                                              "selectRouteButton.sizePolicy=Fixed/Fixed",
                                              "removeRouteButton.text=X",
                                              "removeRouteButton.sizePolicy=Fixed/Fixed",
                                              "removeRouteButton.maximumSize=30x25",
                                              horizontal,
                                              okCancel,
                                              notCentred,
                                              "dateEdit.sizePolicy=Fixed/Fixed",
                                              "dateEdit.minimumSize=100x26",
                                              "dateEdit.maximumSize=16777215x26",
                                              "dateEdit.calendarPopup=true",
                                              "dateEdit.displayFormat=dd.MM.yyyy",
                                              "timeEdit.sizePolicy=Fixed/Fixed",
                                              "timeEdit.minimumSize=0x26",
                                              "timeEdit.maximumSize=" + noLimit,
                                              "timeEdit.displayFormat=HH:mm",
                                              "timeEdit.time=00:00:00.000"};
    // The program label starts with a text saying that nothing is selected, unlike the empty route
    // labels of the two forms above. Code that reads the label has to tell this text from a real
    // choice.
    QTest::newRow("paid education") << setupOf<Ui::ReportsPaidEducationPaymentsFilter>()
                                    << QStringList{"label.text=Программа",
                                                   "program.text=Не выбрана",
                                                   "program.frameShape=Box",
                                                   "select_program.text=Выбрать",
                                                   "label_3.text=Дата начала обучения",
                                                   "date_start.calendarPopup=true",
                                                   "date_start.maximumSize=" + noLimit,
                                                   "date_end.calendarPopup=true",
                                                   horizontal,
                                                   okCancel,
                                                   notCentred};
    // Exactly one of the three radio buttons is listed as checked, the first.
    // radioButtonsExcludeEachOther() expects the same one after set-up, so a changed default has
    // to be changed in both tables.
    QTest::newRow("settlement sheet") << setupOf<Ui::ReportsPaymentFilter>()
                                      << QStringList{"per_start.calendarPopup=true",
                                                     "per_end.calendarPopup=true",
                                                     "label_3.text=Дата выезда",
                                                     "dolg_only.text=Только должники",
                                                     "dolg_only.checked=false",
                                                     "stream.count=0",
                                                     "label.text=Поток",
                                                     "listeners.text=Слушатели",
                                                     "listeners.checked=true",
                                                     "guests.text=Гости",
                                                     "guests.checked=false",
                                                     "all.text=Все",
                                                     "all.checked=false",
                                                     horizontal,
                                                     okCancel,
                                                     centred};
    // The reset button is limited in width only: 24 across, unbounded in height. The payer label
    // has the preferred policy in both directions and, like the program label above, begins with a
    // text for no selection.
    QTest::newRow("contract sheet") << setupOf<Ui::ReportsPayerPaymentsFilter>()
                                    << QStringList{"label_2.text=Плательщик",
                                                   "label_2.sizePolicy=Fixed/Preferred",
                                                   horizontal,
                                                   okCancel,
                                                   notCentred,
                                                   "selectPayerButton.text=Выбрать",
                                                   "selectPayerButton.sizePolicy=Fixed/Fixed",
                                                   "payerLabel.text=Не выбран",
                                                   "payerLabel.sizePolicy=Preferred/Preferred",
                                                   "payerLabel.frameShape=Box",
                                                   "payerLabel.frameShadow=Sunken",
                                                   "label.text=Дата выезда",
                                                   "resetButton.text=X",
                                                   "resetButton.sizePolicy=Fixed/Fixed",
                                                   "resetButton.maximumSize=24x16777215",
                                                   "dateStart.sizePolicy=Fixed/Fixed",
                                                   "dateStart.calendarPopup=true",
                                                   "dateEnd.sizePolicy=Fixed/Fixed",
                                                   "dateEnd.calendarPopup=true"};
    // Right-to-left direction puts the check box behind its text instead of in front of it. With
    // tristate off the box knows only on and off. The line for horizontalLayout shows that the
    // object in a row may also be a layout, not just a widget.
    QTest::newRow("student list") << setupOf<Ui::ReportsPhFilter>()
                                  << QStringList{"ReportsPhFilter.maximumSize=" + noLimit,
                                                 "label_3.text=Программа",
                                                 "label_4.text=Дата начала потока",
                                                 "label.text=Поток",
                                                 "fact.text=Факт.",
                                                 "fact.layoutDirection=RightToLeft",
                                                 "fact.tristate=false",
                                                 "fact.checked=false",
                                                 "learning_programm.maximumSize=500x16777215",
                                                 "learning_programm.count=0",
                                                 "streams.maximumSize=500x16777215",
                                                 "streams.count=0",
                                                 "dateEdit.minimumSize=100x0",
                                                 "dateEdit.calendarPopup=true",
                                                 "dateEdit_2.minimumSize=100x0",
                                                 "dateEdit_2.calendarPopup=true",
                                                 "horizontalLayout.sizeConstraint=SetNoConstraint",
                                                 "export_button.text=Экспорт в CSV",
                                                 horizontal,
                                                 okCancel,
                                                 notCentred};
    // Both lists are empty after set-up. No line covers the dialog's size limits, so this row says
    // nothing about them.
    QTest::newRow("frdo") << setupOf<Ui::ReportsFRDOFilter>()
                          << QStringList{horizontal,          okCancel,          centred,
                                         "streams.count=0",   "label.text=Поток", "group.count=0",
                                         "label_2.text=Группа"};
}

// Takes each expected line apart, finds the object, reads the property and puts the line together
// again from the real value. Comparing whole lines makes a failure name the object and property
// along with both values.
void TestReportFilterForms::properties()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, expected);
    QDialog dialog;
    setup(&dialog);

    for (const QString &line : expected) {
        // Only the first dot separates object and property, and only the first equals sign ends
        // the property. "end.displayFormat=dd.MM.yyyy" gives "end", then
        // "displayFormat=dd.MM.yyyy", then "displayFormat"; the dots of the value do no harm.
        const QString object = line.section(QLatin1Char('.'), 0, 0);
        const QString rest = line.section(QLatin1Char('.'), 1);
        const QString property = rest.section(QLatin1Char('='), 0, 0);
        // findChild() searches below the dialog and does not return the dialog itself, so its own
        // name is compared first. That works because the set-up has named the unnamed dialog after
        // the form.
        QObject *target = object == dialog.objectName() ? &dialog : dialog.findChild<QObject *>(object);
        // Stops at an unknown object and prints its name, before the null pointer would be used in
        // the next statement.
        QVERIFY2(target, qPrintable(object));
        // The temporary byte array behind constData() lasts until the whole expression has been
        // evaluated, so the property name stays valid during the call.
        QCOMPARE(object + QLatin1Char('.') + property + QLatin1Char('=')
                     + FormTree::propertyText(target, property.toLatin1().constData()),
                 line);
    }
}

// One row for each form, named after its class. The column takes the C string as a QString.
// textsTranslatedInTheFormsContext_data() uses the same rows, so the columns must suit both tests.
void TestReportFilterForms::presetNameKept_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("name");
    for (const FormCase &form : allForms())
        QTest::newRow(form.name) << form.setup << form.name;
}

// The set-up may name a dialog only if it has no name yet. Both halves are needed: the first alone
// would also pass for a form that does not name its dialog at all.
void TestReportFilterForms::presetNameKept()
{
    QFETCH(Setup, setup);
    QDialog named;
    named.setObjectName(QStringLiteral("reportFilter"));
    setup(&named);
    QCOMPARE(named.objectName(), QStringLiteral("reportFilter"));

    QDialog unnamed;
    setup(&unnamed);
    QTEST(unnamed.objectName(), "name");
}

// Calling the other data slot directly fills the table of the test now being prepared, so the two
// tests share their rows without sharing results.
void TestReportFilterForms::textsTranslatedInTheFormsContext_data()
{
    presetNameKept_data();
}

// Lays the form out while a recording translator is installed and then looks at which contexts and
// source texts were asked for. The context has to be the form's class name, because translations
// are looked up under it.
void TestReportFilterForms::textsTranslatedInTheFormsContext()
{
    QFETCH(Setup, setup);
    QFETCH(QString, name);
    FormTree::RecordingTranslator translator;
    // Must come before the set-up, which is when the form asks for its texts; a translator
    // installed later would record none of these requests.
    QCoreApplication::installTranslator(&translator);
    QDialog dialog;
    setup(&dialog);
    // Taken out before the checks, since a failing check returns from the function at once and the
    // translator is a local object.
    QCoreApplication::removeTranslator(&translator);

    // The sets must be equal, so a text requested in a second context fails the test just as a
    // missing context does.
    QCOMPARE(translator.contexts, QSet<QString>{name});
    QVERIFY(translator.sources.contains(dialog.windowTitle()));
}

// Two rows a form, such as "CassReportFilter ok" and "CassReportFilter cancel", 22 in all. Button
// and result travel as int, which needs no meta type declaration of its own.
void TestReportFilterForms::buttonsEndTheRun_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("result");
    for (const FormCase &form : allForms()) {
        QTest::newRow(QByteArray(form.name).append(" ok").constData())
            << form.setup << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow(QByteArray(form.name).append(" cancel").constData())
            << form.setup << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
    }
}

// Opens the dialog modally and has one of its buttons clicked from inside, so the whole way from
// the button through the box's signals to the result of exec() is covered.
void TestReportFilterForms::buttonsEndTheRun()
{
    QFETCH(Setup, setup);
    QFETCH(int, button);
    const auto which = QDialogButtonBox::StandardButton(button);
    QDialog dialog;
    setup(&dialog);

    // The forms keep the toolkit's own labels.
    const QDialogButtonBox standard(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The labels are compared with those of a plain box built just above, not with fixed words, so
    // the test holds in any language and style of the platform.
    auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QCOMPARE(box->button(which)->text(), standard.button(which)->text());

    ModalDriver driver;
    // exec() returns only after the dialog has ended, so the click must be arranged beforehand.
    // The lambda copies the pointer to the box, which stays valid because the dialog that owns it
    // outlives the run.
    driver.onNextModal([box, which](QWidget *) { box->button(which)->click(); });
    QTEST(dialog.exec(), "result");
    // Rejected is also what a dialog returns when it is closed in some other way, so the result
    // alone would not prove for Cancel that the driver did anything.
    QVERIFY(driver.acted());
}

// Only the two forms with radio buttons have rows. The order within a row matters: the first name
// is the expected default, and the clicks start from the second.
void TestReportFilterForms::radioButtonsExcludeEachOther_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("radios"); // the first is checked after set-up
    QTest::newRow("rooms") << setupOf<Ui::ReportsRoomsFilter>() << QStringList{"all", "free", "occupied"};
    QTest::newRow("settlement sheet") << setupOf<Ui::ReportsPaymentFilter>()
                                      << QStringList{"listeners", "guests", "all"};
}

void TestReportFilterForms::radioButtonsExcludeEachOther()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, radios);
    QDialog dialog;
    setup(&dialog);
    dialog.show();

    // Collects the names of all checked buttons instead of the first one found, so two buttons on
    // at once, or none, show up as a list of the wrong length.
    auto checked = [&dialog, &radios] {
        QStringList on;
        for (const QString &name : radios) {
            if (dialog.findChild<QRadioButton *>(name)->isChecked())
                on << name;
        }
        return on;
    };
    QCOMPARE(checked(), QStringList{radios.first()});
    // Moves the default to the end: all, free, occupied is clicked as free, occupied, all. Each
    // click thus meets a button that is off, and the last one shows that the default can be chosen
    // again after it was left.
    for (const QString &name : radios.mid(1) + radios.mid(0, 1)) {
        dialog.findChild<QRadioButton *>(name)->click();
        QCOMPARE(checked(), QStringList{name});
    }
}

// Tries the limits on shown dialogs, where the layout takes part, while properties() only reads
// the stored numbers.
void TestReportFilterForms::sizeLimitsHold()
{
    // The rooms dialog cannot shrink below its minimum, its buttons stay 24 high.
    QDialog rooms;
    setupOf<Ui::ReportsRoomsFilter>()(&rooms);
    rooms.show();
    // Both requested values lie below the minimum of 321x138, so each must be raised. The form
    // sets this minimum itself, and a layout leaves a minimum that is already set alone.
    rooms.resize(100, 50);
    QCOMPARE(rooms.size(), QSize(321, 138));
    rooms.resize(900, 600);
    // A layout places its widgets while events are processed, so the height is waited for instead
    // of being read right after the resize. At 600 high there is plenty of room, yet the box may
    // not use it.
    QVERIFY(QTest::qWaitFor([&rooms] { return rooms.findChild<QWidget *>(QStringLiteral("buttonBox"))->height() == 24; }));

    // The cash summary cannot grow beyond its limit, or beyond what its layout needs
    // where the platform's fonts ask for more.
    QDialog summary;
    setupOf<Ui::ReportsSvodCassFilter>()(&summary);
    summary.show();
    summary.resize(800, 600);
    // expandedTo() takes the larger value in each direction: if the layout needed 360x100, the
    // expected size would be 360x111. On a platform with small fonts it stays at 341x111.
    QCOMPARE(summary.size(), QSize(341, 111).expandedTo(summary.minimumSize()));
    // Keeps the comparison above meaningful: with a minimum width of 800 or more it would also
    // hold for a dialog that has no limit at all.
    QVERIFY(summary.width() < 800);

    // The contract sheet's "X" never gets wider than 24, the student list's lists never wider than 500.
    QDialog payer;
    setupOf<Ui::ReportsPayerPaymentsFilter>()(&payer);
    // The width is set before showing, so the first layout already has far more room than the
    // widgets need and has to respect the limit of the button.
    payer.resize(1200, 300);
    payer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&payer));
    // An upper bound and not an exact width, because a style may make the button narrower than its
    // limit.
    QVERIFY(payer.findChild<QWidget *>(QStringLiteral("resetButton"))->width() <= 24);

    QDialog students;
    setupOf<Ui::ReportsPhFilter>()(&students);
    students.resize(1600, 300);
    students.show();
    QVERIFY(QTest::qWaitForWindowExposed(&students));
    // Equality is right here: 1600 offers the list more than it may take, so it has to stop
    // exactly at 500. A smaller width would mean that the dialog was too narrow to try the limit.
    QCOMPARE(students.findChild<QWidget *>(QStringLiteral("streams"))->width(), 500);
    // The date editor has only a minimum of 100, so it may come out wider depending on the columns
    // it shares with the lists.
    QVERIFY(students.findChild<QWidget *>(QStringLiteral("dateEdit"))->width() >= 100);
}

// Supplies main() with an application object for the widgets. The moc file has to be included
// after the class, since a Q_OBJECT class declared in a source file gets its meta object code that
// way.
QTEST_MAIN(TestReportFilterForms)
#include "tst_reportfilterforms.moc"
