/*
 * Checks six Ui forms as data: each is set up on a bare window, and its object tree, layout cells,
 * size and chosen properties are compared with tables written out by hand. The data functions hold
 * callables rather than windows, so a form is built inside the test function that checks it and
 * freed when that function ends. While widgetTree() builds a form, a recording translator listens,
 * which lets the test prove that the visible texts are translatable. Two further tests cover
 * behaviour: the keyboard order of the personal form, and the way the Ok and Cancel buttons end
 * the two dialogs. The database and the logged-in user must be ready before the first form is
 * built, which initTestCase() sees to.
 */
#include "formtree.h"
#include "loggeduser.h"
#include "modaldriver.h"
#include "testdatabase.h"
#include "ui_accommodationdialog.h"
#include "ui_accommodationwidget.h"
#include "ui_infowidget.h"
#include "ui_paymentsdialog.h"
#include "ui_personalinfowidget.h"
#include "ui_personregistrationcardwindow.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

// Builds a bare window of the form's base class and lays the form out on it; the
// form object goes, the widgets stay.
using Build = std::function<QWidget *()>;
// Test columns are stored through Qt's meta-type system, so Build has to be declared to it before
// addColumn<Build>() and QFETCH(Build, ...) can compile. The macro specialises a Qt template and
// therefore stands at global scope, before the unnamed namespace.
Q_DECLARE_METATYPE(Build)

namespace {

// Form is the Ui class and Base the widget class its setupUi() is given, so the two have to match:
// a form with a central widget and a menu bar needs QMainWindow, a dialog form needs QDialog. The
// result is a callable; nothing is built until a test calls it.
template<typename Form, typename Base>
Build buildOf()
{
    // Captures nothing, so one Build can serve several rows and each call gives a fresh window.
    // dialogButtonsEndTheRun_data() relies on this when it uses the same Build for its Ok and
    // Cancel rows.
    return [] {
        // Created without a parent, so the caller owns the window. The tests put the returned
        // pointer straight into a unique_ptr, and deleting the window deletes its child widgets
        // with it.
        auto *window = new Base;
        // The form's member pointers vanish with this local object, which is why the tests find
        // widgets by their object names afterwards.
        Form form;
        form.setupUi(window);
        return window;
    };
}

// The size as FormTree prints it for Qt's QWIDGETSIZE_MAX, (1 << 24) - 1 = 16777215, in both
// directions. A widget has this maximum when nobody sets one, so expecting it proves that the
// field is free to grow.
const QString noLimit = QStringLiteral("16777215x16777215");

// Gives the property lines of a sunken panel, to be added to a row's list. framed("frame2", 2)
// yields frame2.frameShape=Panel, frame2.frameShadow=Sunken and frame2.lineWidth=2;
// framed("curriculumLabel") yields just the first two. A frame of another shape, such as the Box
// around payerLabel, has to be listed by hand.
QStringList framed(const QString &name, int lineWidth = -1)
{
    QStringList lines{name + ".frameShape=Panel", name + ".frameShadow=Sunken"};
    // A negative width means that the row makes no claim about it. Zero is a real width and would
    // be checked.
    if (lineWidth >= 0)
        lines << name + ".lineWidth=" + QString::number(lineWidth);
    return lines;
}

// Property lines shared by the two dialogs. The card window writes its own lines for its box
// instead, because that row expects a size policy and states no orientation.
QStringList buttonBox(const QString &name = QStringLiteral("buttonBox"))
{
    return {name + ".orientation=Horizontal", name + ".standardButtons=Ok|Cancel"};
}

} // namespace

// The card's forms: what each creates, in which order and under which parent,
// where its layouts place it, and how it is set up.
class TestCardForms : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds these slots by name: initTestCase() runs once before the tests, and a slot
    // ending in _data fills the table for the test of the same name without the suffix. Renaming
    // one of such a pair cuts the test off from its rows.
    void initTestCase();
    void widgetTree_data();
    void widgetTree();
    void personalTabOrder();
    void dialogButtonsEndTheRun_data();
    void dialogButtonsEndTheRun();

private:
    // Null until initTestCase() has run, then kept for the life of the test object. The windows
    // are local to the test functions, so the user outlives each of them.
    std::unique_ptr<LoggedUser> user;
};

// The steps build on one another, and QVERIFY returns at the first that fails: without an open
// database no LoggedUser is made. When initTestCase() fails, QtTest does not go on to run the
// tests, so no form is built without its surroundings.
void TestCardForms::initTestCase()
{
    // Registers the icons resource by hand. Qt needs this when resources are linked in from a
    // static library, where the linker may drop their automatic registration; a repeated call does
    // no harm.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    user = std::make_unique<LoggedUser>();
    // Constructing the object is not enough; the tests go on only if it reports a logged-in user.
    QVERIFY(user->isLoggedIn());
}

// One row per form. The values of a row are streamed in the order of the columns below and must
// have exactly their types, hence the spelled-out QStringList{...} around each list. As + binds
// tighter than <<, the lists from framed() and buttonBox() are joined to the property list before
// it is streamed, so they do not count as further columns.
void TestCardForms::widgetTree_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("name"); // also the translation context of its texts
    // The size that setupUi() gives the window. The window is never shown, so neither the screen
    // nor a window manager can change it before the comparison.
    QTest::addColumn<QSize>("size");
    // Creation order is worth fixing because Qt's default focus order and the stacking of siblings
    // follow it. A nested layout has its outer layout as parent, whereas a widget has the widget
    // it lies on, even if a nested layout places it.
    QTest::addColumn<QStringList>("created"); // "parent > Class name", depth first in creation order
    // Box layouts give the index, as in horizontalLayout[0]. Grids give row and column, followed
    // by rows x columns when an item spans more than one cell: gridLayout[1,0 2x1] starts at row
    // 1, column 0 and covers rows 1 and 2. A spacer shows its size hint and its
    // horizontal/vertical policy. Entries stand in the order in which the items were added, not
    // sorted by cell.
    QTest::addColumn<QStringList>("layouts");
    // Unlike the two lists before it, this one is a selection: a property that is not listed is
    // not compared. Nothing after the equals sign means that an empty value is expected.
    QTest::addColumn<QStringList>("properties"); // "object.property=value"

    // Placement and creation differ here: horizontalLayout is created before scrollArea but comes
    // after it in verticalLayout_3, at index 1, so the button row lies below the scrolled content.
    // transportWidget sits in row 1 of its grid while its counterparts in the other frames sit in
    // row 0; the empty row hardly shows on screen, but the list tells them apart.
    const QString card = QStringLiteral("PersonRegistrationCardWindow");
    // The three spacers in the button row share the hint 40x20 and differ in policy, which decides
    // how the row stretches. The Expanding one after refreshPushButton takes up spare width and
    // pushes the rest to the right, while the Maximum one before buttonBox cannot grow beyond its
    // 40 pixels.
    QTest::newRow("card window")
        << buildOf<Ui::PersonRegistrationCardWindow, QMainWindow>() << card << QSize(946, 469)
        << QStringList{card + " > QWidget centralwidget",
                       "centralwidget > QVBoxLayout verticalLayout_3",
                       "verticalLayout_3 > QHBoxLayout horizontalLayout",
                       "centralwidget > QScrollArea scrollArea",
                       "scrollArea > QWidget scrollAreaWidgetContents",
                       "scrollAreaWidgetContents > QGridLayout gridLayout_6",
                       "scrollAreaWidgetContents > QSplitter splitter",
                       "splitter > QWidget verticalLayoutWidget",
                       "verticalLayoutWidget > QVBoxLayout verticalLayout",
                       "verticalLayoutWidget > QFrame personalInfoFrame",
                       "personalInfoFrame > QGridLayout gridLayout_3",
                       "personalInfoFrame > PersonalInfoWidget personalInfoWidget",
                       "verticalLayoutWidget > QFrame paidEducationFrame",
                       "paidEducationFrame > QGridLayout gridLayout_5",
                       "paidEducationFrame > PersonPaidEducationWidget paidEducationWidget",
                       "verticalLayoutWidget > QFrame transportInfoFrame",
                       "transportInfoFrame > QGridLayout gridLayout_4",
                       "transportInfoFrame > TransportServicesWidget transportWidget",
                       "splitter > QWidget verticalLayoutWidget_2",
                       "verticalLayoutWidget_2 > QVBoxLayout verticalLayout_2",
                       "verticalLayoutWidget_2 > QFrame accommodationInfoFrame",
                       "accommodationInfoFrame > QGridLayout gridLayout",
                       "accommodationInfoFrame > AccommodationWidget accommodationInfoWidget",
                       "verticalLayoutWidget_2 > QFrame extraServicesFrame",
                       "extraServicesFrame > QGridLayout gridLayout_2",
                       "extraServicesFrame > PersonExtraServicesWidget extraServicesInfoWidget",
                       "centralwidget > QPushButton refreshPushButton",
                       "centralwidget > QPushButton printPushButton",
                       "centralwidget > QPushButton writePushButton",
                       "centralwidget > QDialogButtonBox buttonBox",
                       card + " > QMenuBar menubar",
                       card + " > QStatusBar statusbar"}
        << QStringList{"verticalLayout_3[0] scrollArea",
                       "verticalLayout_3[1] horizontalLayout",
                       "horizontalLayout[0] refreshPushButton",
                       "horizontalLayout[1] spacer 40x20 Expanding/Minimum",
                       "horizontalLayout[2] printPushButton",
                       "horizontalLayout[3] spacer 40x20 Preferred/Minimum",
                       "horizontalLayout[4] writePushButton",
                       "horizontalLayout[5] spacer 40x20 Maximum/Minimum",
                       "horizontalLayout[6] buttonBox",
                       "gridLayout_6[0,0] splitter",
                       "verticalLayout[0] personalInfoFrame",
                       "verticalLayout[1] paidEducationFrame",
                       "verticalLayout[2] transportInfoFrame",
                       "gridLayout_3[0,0] personalInfoWidget",
                       "gridLayout_5[0,0] paidEducationWidget",
                       "gridLayout_4[1,0] transportWidget",
                       "verticalLayout_2[0] accommodationInfoFrame",
                       "verticalLayout_2[1] extraServicesFrame",
                       "gridLayout[0,0] accommodationInfoWidget",
                       "gridLayout_2[0,0] extraServicesInfoWidget"}
        << QStringList{card + ".windowTitle=MainWindow",
                       "scrollArea.widgetResizable=true",
                       "gridLayout_6.contentsMargins=0,0,0,0",
                       "splitter.orientation=Horizontal",
                       "verticalLayout.contentsMargins=0,0,0,0",
                       "verticalLayout_2.contentsMargins=0,0,0,0",
                       "horizontalLayout.spacing=6",
                       "refreshPushButton.text=Обновить",
                       "printPushButton.text=Печать РК",
                       "writePushButton.text=Записать",
                       "buttonBox.standardButtons=Ok|Cancel",
                       "buttonBox.sizePolicy=Fixed/Fixed"}
               + framed("personalInfoFrame") + framed("paidEducationFrame") + framed("transportInfoFrame")
               + framed("accommodationInfoFrame") + framed("extraServicesFrame");

    // The nested layouts are created first, as children of verticalLayout_4, and filled later. The
    // fields belong to four frames, each with its own grid, so a cell such as [1,0] has a meaning
    // only together with the grid's name.
    const QString personal = QStringLiteral("PersonalInfoWidget");
    // The spans can be checked by adding up columns. In gridLayout_2, row 0 holds label_8 in
    // column 0, passportTypeLineEdit with 1x5 in columns 1 to 5 and the toggle in column 6. In row
    // 1 passportDateEdit starts at column 5 with 1x2, and in row 2 passportWhoLineEdit starts at
    // column 1 with 1x6, so each of these rows ends at column 6. A field that moves usually needs
    // its neighbours' spans adjusted too.
    QTest::newRow("personal form")
        << buildOf<Ui::PersonalInfoWidget, QWidget>() << personal << QSize(722, 541)
        << QStringList{personal + " > QVBoxLayout verticalLayout_4",
                       "verticalLayout_4 > QHBoxLayout horizontalLayout",
                       "verticalLayout_4 > QVBoxLayout verticalLayout",
                       "verticalLayout_4 > QVBoxLayout verticalLayout_2",
                       "verticalLayout_4 > QVBoxLayout verticalLayout_3",
                       personal + " > QLabel label_6",
                       personal + " > QLabel label_7",
                       personal + " > QLineEdit externalIdLineEdit",
                       personal + " > QFrame frame2",
                       "frame2 > QGridLayout gridLayout",
                       "frame2 > QLabel label",
                       "frame2 > QLineEdit phoneLineEdit",
                       "frame2 > QLabel label_5",
                       "frame2 > QLineEdit fioLineEdit",
                       "frame2 > QDateEdit birthDateEdit",
                       "frame2 > QLineEdit commentsLineEdit",
                       "frame2 > QComboBox genderComboBox",
                       "frame2 > QLabel label_4",
                       "frame2 > QLabel label_3",
                       "frame2 > QLabel label_2",
                       personal + " > QLabel label_14",
                       personal + " > QFrame frame",
                       "frame > QGridLayout gridLayout_2",
                       "frame > QLabel label_8",
                       "frame > QLineEdit passportNumberLineEdit",
                       "frame > QLineEdit passportWhoLineEdit",
                       "frame > QDateEdit passportDateEdit",
                       "frame > QLineEdit passportSeriesLineEdit",
                       "frame > QLabel label_9",
                       "frame > QPushButton togglePassportButton",
                       "frame > QLabel label_10",
                       "frame > QLabel label_11",
                       "frame > QLabel label_12",
                       "frame > QLineEdit passportTypeLineEdit",
                       "frame > QLineEdit passportAddressLineEdit",
                       "frame > QLabel label_13",
                       personal + " > QLabel label_17",
                       personal + " > QFrame frame3",
                       "frame3 > QGridLayout gridLayout_5",
                       "frame3 > QLabel label_16",
                       "frame3 > QLineEdit organizationCodeLineEdit",
                       "frame3 > QLabel label_15",
                       "frame3 > OrganizationSelectorEdit organizationSelector",
                       "frame3 > PositionSelectorEdit positionSelector",
                       personal + " > QLabel label_20",
                       personal + " > QFrame frame4",
                       "frame4 > QGridLayout gridLayout_3",
                       "frame4 > QLabel label_19",
                       "frame4 > QLabel label_18",
                       "frame4 > QLabel curriculumLabel",
                       "frame4 > StreamSelectorEdit streamSelector"}
        << QStringList{"verticalLayout_4[0] horizontalLayout",
                       "horizontalLayout[0] label_6",
                       "horizontalLayout[1] spacer 40x20 Expanding/Minimum",
                       "horizontalLayout[2] label_7",
                       "horizontalLayout[3] externalIdLineEdit",
                       "verticalLayout_4[1] frame2",
                       "verticalLayout_4[2] verticalLayout",
                       "verticalLayout[0] label_14",
                       "verticalLayout[1] frame",
                       "verticalLayout_4[3] verticalLayout_2",
                       "verticalLayout_2[0] label_17",
                       "verticalLayout_2[1] frame3",
                       "verticalLayout_4[4] verticalLayout_3",
                       "verticalLayout_3[0] label_20",
                       "verticalLayout_3[1] frame4",
                       "gridLayout[1,0] label",
                       "gridLayout[2,5] phoneLineEdit",
                       "gridLayout[2,2] label_5",
                       "gridLayout[1,1 1x5] fioLineEdit",
                       "gridLayout[2,1] birthDateEdit",
                       "gridLayout[3,1 1x5] commentsLineEdit",
                       "gridLayout[2,3] genderComboBox",
                       "gridLayout[2,0] label_4",
                       "gridLayout[3,0] label_3",
                       "gridLayout[2,4] label_2",
                       "gridLayout_2[0,0] label_8",
                       "gridLayout_2[1,3] passportNumberLineEdit",
                       "gridLayout_2[2,1 1x6] passportWhoLineEdit",
                       "gridLayout_2[1,5 1x2] passportDateEdit",
                       "gridLayout_2[1,1] passportSeriesLineEdit",
                       "gridLayout_2[1,2] label_9",
                       "gridLayout_2[0,6] togglePassportButton",
                       "gridLayout_2[1,0] label_10",
                       "gridLayout_2[1,4] label_11",
                       "gridLayout_2[2,0] label_12",
                       "gridLayout_2[0,1 1x5] passportTypeLineEdit",
                       "gridLayout_2[3,1 1x6] passportAddressLineEdit",
                       "gridLayout_2[3,0] label_13",
                       "gridLayout_5[1,0] label_16",
                       "gridLayout_5[0,1] organizationCodeLineEdit",
                       "gridLayout_5[0,0] label_15",
                       "gridLayout_5[0,2] organizationSelector",
                       "gridLayout_5[1,1 1x2] positionSelector",
                       "gridLayout_3[1,0] label_19",
                       "gridLayout_3[0,0] label_18",
                       "gridLayout_3[1,1 1x2] curriculumLabel",
                       "gridLayout_3[0,1 1x2] streamSelector"}
        << QStringList{personal + ".windowTitle=Form",
                       "verticalLayout_4.contentsMargins=0,0,0,0",
                       "label_6.text=Физическое лицо",
                       "label_6.sizePolicy=Preferred/Fixed",
                       "label_7.text=ID АИС:",
                       "label_7.sizePolicy=Preferred/Fixed",
                       "externalIdLineEdit.sizePolicy=Fixed/Fixed",
                       "externalIdLineEdit.maxLength=16",
                       "gridLayout.contentsMargins=9,9,9,9",
                       "label.text=ФИО",
                       "label_5.text=Пол",
                       "label_5.sizePolicy=Fixed/Preferred",
                       "fioLineEdit.sizePolicy=Expanding/Fixed",
                       "fioLineEdit.clearButtonEnabled=false",
                       "birthDateEdit.sizePolicy=Fixed/Fixed",
                       "birthDateEdit.minimumSize=105x0",
                       "birthDateEdit.date=1899-12-20",
                       "birthDateEdit.time=00:00:00.000",
                       "birthDateEdit.currentSection=DaySection",
                       "birthDateEdit.calendarPopup=true",
                       "birthDateEdit.displayFormat=dd.MM.yyyy",
                       "genderComboBox.items=Мужской|Женский",
                       "genderComboBox.sizePolicy=Preferred/Fixed",
                       "genderComboBox.minimumSize=80x0",
                       "genderComboBox.focusPolicy=NoFocus",
                       "label_4.text=Дата рождения",
                       "label_4.sizePolicy=Fixed/Preferred",
                       "label_3.text=Заметки",
                       "label_2.text=Конт. телефон",
                       "label_14.text=Удостоверение личности",
                       "gridLayout_2.contentsMargins=9,9,9,9",
                       "label_8.text=Вид",
                       "passportNumberLineEdit.sizePolicy=Expanding/Fixed",
                       "passportNumberLineEdit.maximumSize=" + noLimit,
                       "passportDateEdit.sizePolicy=Expanding/Fixed",
                       "passportDateEdit.minimumSize=100x0",
                       "passportDateEdit.date=1899-12-24",
                       "passportDateEdit.time=00:00:00.000",
                       "passportDateEdit.calendarPopup=true",
                       "passportDateEdit.displayFormat=dd.MM.yyyy",
                       "passportSeriesLineEdit.text=",
                       "passportSeriesLineEdit.sizePolicy=Expanding/Fixed",
                       "passportSeriesLineEdit.maximumSize=" + noLimit,
                       "label_9.text=Номер",
                       "label_9.sizePolicy=Fixed/Preferred",
                       "togglePassportButton.text=Показать/Скрыть",
                       "togglePassportButton.focusPolicy=ClickFocus",
                       "label_10.text=Серия",
                       "label_11.text=Дата выдачи",
                       "label_12.text=Кем выдан",
                       "passportTypeLineEdit.focusPolicy=ClickFocus",
                       "label_13.text=Адрес",
                       "label_17.text=Работа",
                       "label_17.sizePolicy=Preferred/Fixed",
                       "gridLayout_5.contentsMargins=9,9,9,9",
                       "label_16.text=Должность",
                       "label_16.sizePolicy=Fixed/Preferred",
                       "organizationCodeLineEdit.text=999999",
                       "organizationCodeLineEdit.maximumSize=43x16777215",
                       "organizationCodeLineEdit.focusPolicy=StrongFocus",
                       "organizationCodeLineEdit.maxLength=6",
                       "organizationCodeLineEdit.validator=none",
                       "label_15.text=Организация",
                       "label_15.sizePolicy=Fixed/Preferred",
                       "label_20.text=Обучение",
                       "gridLayout_3.contentsMargins=9,9,9,9",
                       "label_19.text=Программа",
                       "label_18.text=Поток",
                       "label_18.sizePolicy=Maximum/Preferred",
                       "curriculumLabel.text=TextLabel",
                       "curriculumLabel.minimumSize=0x25",
                       "curriculumLabel.maximumSize=16777215x50",
                       "curriculumLabel.wordWrap=true"}
               + framed("frame2", 2) + framed("frame", 2) + framed("frame3", 2) + framed("frame4", 2)
               + framed("curriculumLabel");

    // numWrapper is a plain widget with a layout of its own, so num_label and billNumLabel are its
    // children and not the panel's. Hiding or showing numWrapper therefore acts on both labels at
    // once.
    const QString panel = QStringLiteral("AccommodationWidget");
    // The stays table covers rows 1 and 2 of column 0, which leaves cells [1,1] and [2,1] beside
    // it for two separate button columns. The Expanding spacer below the first keeps its buttons
    // at the top. The separate lineWidth=1 lines, together with framed() called without a width,
    // amount to framed(name, 1) for the three labels.
    QTest::newRow("stays panel")
        << buildOf<Ui::AccommodationWidget, QWidget>() << panel << QSize(760, 495)
        << QStringList{panel + " > QGridLayout gridLayout",
                       "gridLayout > QVBoxLayout verticalLayout_2",
                       "gridLayout > QVBoxLayout verticalLayout_4",
                       "gridLayout > QHBoxLayout horizontalLayout_5",
                       "gridLayout > QHBoxLayout horizontalLayout",
                       "gridLayout > QHBoxLayout horizontalLayout_3",
                       "gridLayout > QVBoxLayout verticalLayout",
                       panel + " > QPushButton accommodationAddButton",
                       panel + " > QPushButton accommodationDeleteButton",
                       panel + " > QPushButton registerWithoutAccommodationButton",
                       panel + " > QPushButton accommodationCancelButton",
                       panel + " > QLabel label_3",
                       panel + " > QLabel leftLabel",
                       panel + " > QLabel label_2",
                       panel + " > QLabel totalLabel",
                       panel + " > QLabel label_5",
                       panel + " > QLabel label_6",
                       panel + " > QWidget numWrapper",
                       "numWrapper > QHBoxLayout horizontalLayout_2",
                       "numWrapper > QLabel num_label",
                       "numWrapper > QLabel billNumLabel",
                       panel + " > QTableView accommodationTableView",
                       panel + " > QTableView paymentsTableView",
                       panel + " > QPushButton paymentAddButton",
                       panel + " > QPushButton paymentDeleteButton",
                       panel + " > QPushButton paymentBillButton",
                       panel + " > QPushButton paymentRoomBillButton",
                       panel + " > QFrame line_2"}
        << QStringList{"gridLayout[1,1] verticalLayout_2",
                       "verticalLayout_2[0] accommodationAddButton",
                       "verticalLayout_2[1] accommodationDeleteButton",
                       "verticalLayout_2[2] spacer 20x40 Minimum/Expanding",
                       "gridLayout[2,1] verticalLayout_4",
                       "verticalLayout_4[0] registerWithoutAccommodationButton",
                       "verticalLayout_4[1] accommodationCancelButton",
                       "gridLayout[7,0] horizontalLayout_5",
                       "horizontalLayout_5[0] label_3",
                       "horizontalLayout_5[1] leftLabel",
                       "gridLayout[3,0] horizontalLayout",
                       "horizontalLayout[0] label_2",
                       "horizontalLayout[1] totalLabel",
                       "gridLayout[5,0] label_5",
                       "gridLayout[0,0] horizontalLayout_3",
                       "horizontalLayout_3[0] label_6",
                       "horizontalLayout_3[1] spacer 40x20 Expanding/Minimum",
                       "horizontalLayout_3[2] numWrapper",
                       "gridLayout[1,0 2x1] accommodationTableView",
                       "gridLayout[6,0] paymentsTableView",
                       "gridLayout[6,1] verticalLayout",
                       "verticalLayout[0] paymentAddButton",
                       "verticalLayout[1] paymentDeleteButton",
                       "verticalLayout[2] paymentBillButton",
                       "verticalLayout[3] paymentRoomBillButton",
                       "verticalLayout[4] spacer 20x40 Minimum/Expanding",
                       "gridLayout[4,0 1x2] line_2",
                       "horizontalLayout_2[0] num_label",
                       "horizontalLayout_2[1] billNumLabel"}
        << QStringList{panel + ".windowTitle=Form",
                       "gridLayout.contentsMargins=0,0,0,0",
                       "accommodationAddButton.text=Добавить",
                       "accommodationAddButton.focusPolicy=StrongFocus",
                       "accommodationDeleteButton.text=Удалить",
                       "accommodationDeleteButton.focusPolicy=ClickFocus",
                       "registerWithoutAccommodationButton.text=Рег. б/пр",
                       "accommodationCancelButton.text=Отмена",
                       "label_3.text=Остаток:",
                       "label_3.sizePolicy=Maximum/Preferred",
                       "leftLabel.text=TextLabel",
                       "leftLabel.lineWidth=1",
                       "label_2.text=Итого:",
                       "label_2.sizePolicy=Fixed/Preferred",
                       "totalLabel.text=TextLabel",
                       "totalLabel.lineWidth=1",
                       "label_5.text=Оплата за проживание",
                       "label_6.text=Проживание",
                       "horizontalLayout_2.contentsMargins=0,0,0,0",
                       "num_label.text=Счет №",
                       "num_label.sizePolicy=Fixed/Preferred",
                       "billNumLabel.text=TextLabel",
                       "billNumLabel.lineWidth=1",
                       "accommodationTableView.sizePolicy=Expanding/Expanding",
                       "accommodationTableView.minimumSize=0x150",
                       "accommodationTableView.focusPolicy=ClickFocus",
                       "accommodationTableView.editTriggers=NoEditTriggers",
                       "accommodationTableView.selectionBehavior=SelectRows",
                       "accommodationTableView.verticalHeaderVisible=false",
                       "accommodationTableView.sortingEnabled=false",
                       "paymentsTableView.minimumSize=0x150",
                       "paymentsTableView.focusPolicy=ClickFocus",
                       "paymentsTableView.editTriggers=NoEditTriggers",
                       "paymentsTableView.selectionBehavior=SelectRows",
                       "paymentsTableView.verticalHeaderVisible=false",
                       "paymentsTableView.sortingEnabled=false",
                       "paymentAddButton.text=Добавить",
                       "paymentAddButton.focusPolicy=ClickFocus",
                       "paymentDeleteButton.text=Удалить",
                       "paymentDeleteButton.focusPolicy=ClickFocus",
                       "paymentBillButton.text=Счет",
                       "paymentBillButton.focusPolicy=ClickFocus",
                       "paymentRoomBillButton.text=Счет (н)",
                       "line_2.frameShape=HLine",
                       "line_2.frameShadow=Sunken"}
               + framed("leftLabel") + framed("totalLabel") + framed("billNumLabel");

    // Entries are written two to a line here and read from left to right; the order still counts.
    const QString stay = QStringLiteral("AccommodationDialog");
    // The grid has three columns: label, date and time. rateComboBox at [3,1 1x2] lies under both
    // the date and the time, and buttonBox at [4,0 1x3] takes the full width. The room number can
    // be typed in, since numberComboBox is editable, while the rate has to be picked from its
    // list.
    QTest::newRow("stay dialog")
        << buildOf<Ui::AccommodationDialog, QDialog>() << stay << QSize(400, 195)
        << QStringList{stay + " > QGridLayout gridLayout",     stay + " > QLabel label_3",
                       stay + " > QComboBox numberComboBox",   stay + " > QLabel label",
                       stay + " > QDateEdit dateIn",           stay + " > QTimeEdit timeIn",
                       stay + " > QLabel label_2",             stay + " > QDateEdit dateOut",
                       stay + " > QTimeEdit timeOut",          stay + " > QLabel label_4",
                       stay + " > QComboBox rateComboBox",     stay + " > QDialogButtonBox buttonBox"}
        << QStringList{"gridLayout[0,0] label_3",        "gridLayout[0,1] numberComboBox",
                       "gridLayout[1,0] label",          "gridLayout[1,1] dateIn",
                       "gridLayout[1,2] timeIn",         "gridLayout[2,0] label_2",
                       "gridLayout[2,1] dateOut",        "gridLayout[2,2] timeOut",
                       "gridLayout[3,0] label_4",        "gridLayout[3,1 1x2] rateComboBox",
                       "gridLayout[4,0 1x3] buttonBox"}
        << QStringList{stay + ".windowTitle=Dialog",
                       "label_3.text=Номер",
                       "numberComboBox.editable=true",
                       "label.text=Дата заезда",
                       "dateIn.calendarPopup=true",
                       "dateIn.displayFormat=dd.MM.yyyy",
                       "timeIn.sizePolicy=Fixed/Fixed",
                       "timeIn.calendarPopup=false",
                       "timeIn.displayFormat=HH:mm",
                       "label_2.text=Дата выезда",
                       "dateOut.calendarPopup=true",
                       "dateOut.displayFormat=dd.MM.yyyy",
                       "timeOut.sizePolicy=Fixed/Fixed",
                       "timeOut.calendarPopup=false",
                       "timeOut.displayFormat=HH:mm",
                       "label_4.text=Тариф",
                       "rateComboBox.editable=false"}
               + buttonBox();

    // buttonBox is created before the check box and the pay type selector although it lies in the
    // bottom row, 5, below them. Both lists keep that order, so sorting them by position would
    // make the row fail.
    const QString payment = QStringLiteral("PaymentsDialog");
    // The amount field is expected as Qt creates it: no validator, no input mask and QLineEdit's
    // default maximum length of 32767. The form itself thus puts no limits on the input, and a
    // change that adds one here shows up as a mismatch.
    QTest::newRow("payment dialog")
        << buildOf<Ui::PaymentsDialog, QDialog>() << payment << QSize(466, 192)
        << QStringList{payment + " > QGridLayout gridLayout",
                       payment + " > QDateTimeEdit dateTimeEdit",
                       payment + " > QLabel label",
                       payment + " > QLabel label_2",
                       payment + " > QLabel amountLabel",
                       payment + " > QLineEdit amountLineEdit",
                       payment + " > QLabel payerLabelLabel",
                       payment + " > QLabel payerLabel",
                       payment + " > QDialogButtonBox buttonBox",
                       payment + " > QCheckBox autoPayerDetectionCheckbox",
                       payment + " > PaymentPayTypeSelectorEdit payTypeSelector"}
        << QStringList{"gridLayout[1,1] dateTimeEdit",
                       "gridLayout[2,0] label",
                       "gridLayout[1,0] label_2",
                       "gridLayout[0,0] amountLabel",
                       "gridLayout[0,1] amountLineEdit",
                       "gridLayout[3,0] payerLabelLabel",
                       "gridLayout[3,1] payerLabel",
                       "gridLayout[5,0 1x2] buttonBox",
                       "gridLayout[4,0 1x2] autoPayerDetectionCheckbox",
                       "gridLayout[2,1] payTypeSelector"}
        << QStringList{payment + ".windowTitle=Dialog",
                       "dateTimeEdit.calendarPopup=true",
                       "dateTimeEdit.displayFormat=dd.MM.yyyy HH:mm",
                       "label.text=Способ оплаты",
                       "label_2.text=Дата оплаты",
                       "amountLabel.text=Оплачено",
                       "amountLineEdit.validator=none",
                       "amountLineEdit.inputMask=",
                       "amountLineEdit.maxLength=32767",
                       "payerLabelLabel.text=Плательщик",
                       "payerLabel.text=",
                       "payerLabel.sizePolicy=Preferred/Fixed",
                       "payerLabel.frameShape=Box",
                       "payerLabel.frameShadow=Sunken",
                       "autoPayerDetectionCheckbox.text=Автоматическое определение плательщика",
                       "autoPayerDetectionCheckbox.checked=true"}
               + buttonBox();

    // A main window despite its name, hence the QMainWindow base. The list has a menu bar but no
    // status bar; QMainWindow creates one on the first call of statusBar(), so such a call during
    // setup would add an entry to the tree and fail the row.
    const QString info = QStringLiteral("InfoWidget");
    // Sorting is expected to be on for this table, whereas both tables of the stays panel expect
    // it to be off.
    QTest::newRow("info window")
        << buildOf<Ui::InfoWidget, QMainWindow>() << info << QSize(699, 456)
        << QStringList{info + " > QWidget centralwidget", "centralwidget > QGridLayout gridLayout",
                       "centralwidget > QTableView tableView", info + " > QMenuBar menubar"}
        << QStringList{"gridLayout[0,0] tableView"}
        << QStringList{info + ".windowTitle=MainWindow", "tableView.selectionBehavior=SelectRows",
                       "tableView.sortingEnabled=true", "tableView.verticalHeaderVisible=false"};
}

// Builds the row's form once and compares it from the outside in: name and size, then the object
// tree, the layouts, the properties and last the translations. The checks return at the first
// failure, so one run reports one kind of difference per row; the unique_ptr frees the window on
// that path too. The columns size, created and layouts are not fetched here because QTEST fetches
// them by name.
void TestCardForms::widgetTree()
{
    QFETCH(Build, build);
    QFETCH(QString, name);
    QFETCH(QStringList, properties);

    FormTree::RecordingTranslator translator;
    // Has to be installed before build(), since setupUi() asks for the translated texts while it
    // runs and those requests are what gets recorded.
    QCoreApplication::installTranslator(&translator);
    const std::unique_ptr<QWidget> window(build());
    // Removed as soon as the window exists, so that the record holds what was asked for during the
    // build and later lookups add nothing to it.
    QCoreApplication::removeTranslator(&translator);

    // The bare window starts without a name, so a match shows that setupUi() has set it.
    QCOMPARE(window->objectName(), name);
    QTEST(window->size(), "size");
    // The list is compared as a whole: an additional object, a missing one or two in swapped order
    // all fail the row.
    QTEST(FormTree::createdTree(window.get()), "created");
    QTEST(FormTree::layoutTrees(window.get()), "layouts");
    // An empty result means that the listed properties have their expected values.
    QCOMPARE(FormTree::mismatches(window.get(), properties), QStringList());

    // Every text of the table goes through the translator in the owner's context.
    QStringList untranslated;
    // Failing lines are gathered instead of stopping at the first, so a single comparison at the
    // end covers the whole table.
    for (const QString &line : properties) {
        // Takes everything after the first equals sign, so a text that itself contains one stays
        // whole. For "label_8.text=Вид" this gives "Вид".
        const QString text = line.section(QLatin1Char('='), 1);
        // Texts are recognised by these two property names. The entries of genderComboBox stand
        // under .items= and so are compared as values but not looked up in the translator's
        // record.
        const bool isText = line.contains(QLatin1String(".text=")) || line.contains(QLatin1String(".windowTitle="));
        // The key is the context, a colon with a space, and the text: for the info window
        // "InfoWidget: MainWindow". The context keeps equal texts apart, as the card window has
        // the title MainWindow as well. Empty texts are skipped. Placeholders such as TextLabel
        // and the preset 999999 count as texts and must have been requested too.
        if (isText && !text.isEmpty() && !translator.pairs.contains(name + QStringLiteral(": ") + text))
            untranslated << line;
    }
    QCOMPARE(untranslated, QStringList());
}

// Follows the form's focus chain, which differs from the creation order: externalIdLineEdit is the
// first input created but the tenth to receive the focus, just before commentsLineEdit.
void TestCardForms::personalTabOrder()
{
    // The first pair of parentheses makes the Build, the second calls it and creates the form.
    const std::unique_ptr<QWidget> form(buildOf<Ui::PersonalInfoWidget, QWidget>()());
    const QStringList chain = FormTree::tabChain(form.get());
    // The wanted sequence of Tab stops. Adding a field to the form's tab order means adding it
    // here at the same place, because the stops are compared without gaps.
    const QStringList order{"fioLineEdit",           "birthDateEdit",          "phoneLineEdit",
                            "passportSeriesLineEdit", "passportNumberLineEdit", "passportDateEdit",
                            "passportWhoLineEdit",   "passportAddressLineEdit", "organizationCodeLineEdit",
                            "externalIdLineEdit",    "commentsLineEdit"};
    // Qt links the widgets of a window in a ring, so the list need not begin with the first field.
    // The search finds where the wanted sequence starts; what comes before it is not checked.
    const int start = chain.indexOf(order.first());
    // indexOf() returns -1 for a name that is not there. Stopping here keeps that value from being
    // used as a position below.
    QVERIFY(start >= 0);
    // Cuts out eleven names from the start position. They must follow one another directly: a
    // foreign stop in between shifts the rest and fails, and a chain that ends early gives a
    // shorter list, which fails as well.
    QCOMPARE(chain.mid(start, order.size()), order);
    // The gender list takes no focus; the document type and the toggle take it by a click only.
    for (const char *clickOnly : {"genderComboBox", "passportTypeLineEdit", "togglePassportButton"})
        QVERIFY2(!chain.contains(QLatin1String(clickOnly)), clickOnly);
}

// Pairs each dialog with both of its buttons, four rows in all. The enum values are cast to int
// because the columns are declared as int, and the type streamed in has to be the type of the
// column.
void TestCardForms::dialogButtonsEndTheRun_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<int>("button");
    // int is also what QDialog::exec() returns, so QTEST can compare the two directly. Accepted is
    // 1 and Rejected is 0.
    QTest::addColumn<int>("result");
    const Build stay = buildOf<Ui::AccommodationDialog, QDialog>();
    const Build payment = buildOf<Ui::PaymentsDialog, QDialog>();
    QTest::newRow("stay ok") << stay << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
    QTest::newRow("stay cancel") << stay << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
    QTest::newRow("payment ok") << payment << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
    QTest::newRow("payment cancel") << payment << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
}

// Runs the real modal loop and presses a button from within it. That tests the whole path from the
// click through the button box's accepted() or rejected() signal to the dialog's accept() or
// reject(); if the form lacked that connection, the click would not end exec().
void TestCardForms::dialogButtonsEndTheRun()
{
    QFETCH(Build, build);
    QFETCH(int, button);
    const std::unique_ptr<QWidget> window(build());
    // Build returns a QWidget pointer, so the dialog has to be recovered by a cast. It gives null
    // if a row is built on a base other than QDialog, and the next line then ends the test.
    auto *dialog = qobject_cast<QDialog *>(window.get());
    QVERIFY(dialog);
    // Relies on the box being named buttonBox and offering both Ok and Cancel, which widgetTree()
    // checks for the two dialogs. The int from the table is turned back into the enum here.
    QPushButton *pressed =
        dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::StandardButton(button));
    ModalDriver driver;
    // Registered before exec(), because that call blocks until the dialog is finished. The lambda
    // copies the button's pointer, which stays valid as the window lives until the end of the
    // function.
    driver.onNextModal([pressed](QWidget *) { pressed->click(); });
    QTEST(dialog->exec(), "result");
    // Shows that the driver really stepped in. The result alone would not do for the Cancel rows,
    // since exec() also returns Rejected, 0, for a dialog that is closed in another way.
    QVERIFY(driver.acted());
}

// Supplies main() with the application object that widgets need before they can be created. The
// moc output is included after it because the class is defined in this source file, and the
// generated code needs that definition ahead of it.
QTEST_MAIN(TestCardForms)
#include "tst_cardforms.moc"
