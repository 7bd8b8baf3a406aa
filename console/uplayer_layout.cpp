// Building the console's controls: the regions over the skin, the standby
// screen, the loading panel, the order panel, the request form and the
// diagnostic strip below the skin.
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QRegularExpressionValidator>
#include <climits>

#include "app/umodule.h"
#include "console/buttoncaption.h"
#include "console/skinhost.h"
#include "console/uplayer.h"
#include "widgets/elidedlabel.h"

namespace {

// The skin host, the three full-screen panels and the standby hotspot picture all span this 1280
// by 768 area, and the diagnostic strip starts at y = kSkinHeight, so changing either constant
// moves or resizes all of them together.
constexpr int kWidth = 1280;
constexpr int kSkinHeight = 768;

// Sets the Qt object name from a Latin-1 string and hands back the same pointer with its own type,
// so each widget is built, named and stored in one expression; the #DiagnosticStrip selector in
// CreateDiagnosticStrip matches a name set this way.
template <class Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// LabelType is ElidedLabel for texts from the databases, which may be longer
// than their place.
template <typename LabelType = QLabel>
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect place,
                  int pixelSize = 14, bool bold = false) {
    // Only construction uses LabelType; the result is typed as QLabel*, so an ElidedLabel keeps
    // its own behaviour through its dynamic type while callers treat every label alike.
    auto* label = Named(new LabelType(text, parent), name);
    label->setGeometry(place);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    // Titles and names from the database show as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    // FillSkinSlot later replaces this whole sheet rather than adding to it, because setStyleSheet
    // overwrites what was set before.
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

// A label in one of the skin's black text slots: the slot's colour behind it,
// a little room before the text, and anything it covers kept out of sight.
void FillSkinSlot(QLabel* label, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    // The padding goes only with left alignment: the default AlignLeft | AlignVCenter has the
    // AlignLeft bit set, while AlignCenter (as lbljam uses) does not, so a centred text keeps the
    // middle of its slot.
    label->setAlignment(alignment);
    label->setStyleSheet(
        alignment & Qt::AlignLeft
            ? QStringLiteral("color: #f0f0fa; background: black; padding-left: 4px;")
            : QStringLiteral("color: #f0f0fa; background: black;"));
}

// Gives the list its row height, graphic kind and font; callers set the graphic width or fill
// colour afterwards where a list needs them.
SmoothListBox* MakeList(QWidget* parent, const char* name, QRect place, int rowHeight,
                        SmoothListBox::Graphic graphic, int pixelSize) {
    auto* list = Named(new SmoothListBox(parent), name);
    list->setGeometry(place);
    list->setRowHeight(rowHeight);
    list->setGraphic(graphic);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    list->setFont(font);
    return list;
}

// FitButtonCaption runs only after setGeometry, so it works on the button at its final size.
SmoothButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect place) {
    auto* button = Named(new SmoothButton(caption, parent), name);
    button->setGeometry(place);
    FitButtonCaption(button);
    return button;
}

// The text fields of the full-screen panels: dark like the rest, the focused
// one (where the touch keyboard types) marked in the accent colour.
const char* const kOverlayFieldStyle =
    "QLineEdit, QPlainTextEdit { background: #0b0d14; color: #f5f5fa;"
    " border: 1px solid #3a3f5c; border-radius: 6px; padding: 2px 8px;"
    " selection-background-color: #e12837; }"
    "QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid #e12837; }";

// Every overlay is skin-sized, black and square-cornered; because its sheet is inherited, the line
// and plain-text edits placed on it get the dark field style without a sheet of their own, unless
// they set one, as edtscan does.
SmoothPanel* MakeOverlay(QWidget* parent, const char* name) {
    auto* panel = Named(new SmoothPanel(parent), name);
    panel->setGeometry(0, 0, kWidth, kSkinHeight);
    panel->setCornerRadius(0);
    panel->setFillColor(Qt::black);
    panel->setStyleSheet(QString::fromLatin1(kOverlayFieldStyle));
    return panel;
}

QLineEdit* MakeField(QWidget* parent, const char* name, QRect place) {
    auto* field = Named(new QLineEdit(parent), name);
    field->setGeometry(place);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(18);
    field->setFont(font);
    return field;
}

// The full int range keeps a value given through setValue, such as SpinEdit3 showing
// preparationTimer, from being clamped to QSpinBox's default range of 0 to 99.
QSpinBox* MakeSpin(QWidget* parent, const char* name) {
    auto* spin = Named(new QSpinBox(parent), name);
    spin->setRange(INT_MIN, INT_MAX);
    return spin;
}

// Items keep their given order, so index 0 is the first string: for Sys_Status, "NOT ACTIVE" is
// index 0 and "ACTIVE" is index 1.
QComboBox* MakeChoice(QWidget* parent, const char* name, const QStringList& items) {
    auto* choice = Named(new QComboBox(parent), name);
    choice->addItems(items);
    return choice;
}

// Returns a plain list with no geometry; each caller either hides it or lets a layout place it.
QListWidget* MakeHiddenList(QWidget* parent, const char* name) {
    auto* list = Named(new QListWidget(parent), name);
    return list;
}

}  // namespace

void Tfplayer::CreateSkinRegions() {
    // The skin host is created before the other regions, and since later siblings are drawn over
    // earlier ones, every control below lies on top of the skin.
    MainSkinNew = Named(new TSkinHost(this), "MainSkinNew");
    MainSkinNew->setGeometry(0, 0, kWidth, kSkinHeight);

    edtcari = Named(new TUpperCaseEdit(this), "edtcari");
    edtcari->setGeometry(215, 124, 522, 32);
    edtcari->setFrame(false);
    QFont searchFont(QStringLiteral("Tahoma"));
    searchFont.setPixelSize(29);
    edtcari->setFont(searchFont);
    edtcari->setStyleSheet(
        QStringLiteral("color: white; background: black; border: none; padding-left: 6px;"));
    edtcari->setText(QStringLiteral("EDTCARI"));

    // With rows 35 px tall in a 266 px list, seven whole rows show (7 × 35 = 245) and the eighth
    // is cut.
    AdvSonglist =
        MakeList(this, "AdvSonglist", {33, 181, 778, 266}, 35, SmoothListBox::Graphic::Add, 16);
    AdvSonglist->setGraphicWidth(38);
    // With 50 px rows in 324 px, six whole rows fit.
    lvkategori =
        MakeList(this, "lvkategori", {145, 109, 185, 324}, 50, SmoothListBox::Graphic::None, 13);
    lvkategori->setFillColor(Qt::black);
    lvgenre = MakeList(this, "lvgenre", {0, 484, 129, 282}, 35, SmoothListBox::Graphic::None, 13);
    lvgenre->hide();
    lvPlaylistnNew = MakeList(this, "lvPlaylistnNew", {835, 246, 326, 147}, 35,
                              SmoothListBox::Graphic::Play, 16);
    lvPlaylistnNew->setGraphicWidth(30);
    // The notice lies inside the playlist's area (x 835 to 1161, y 246 to 393), and since it is
    // created after the playlist it is drawn above it.
    lblNotice = Named(new NoticeLabel(this), "lblNotice");
    lblNotice->setGeometry(835, 280, 326, 80);
    lblCountPlaylist =
        MakeLabel(this, "lblCountPlaylist", QStringLiteral("00"), {1128, 224, 36, 16}, 11, true);
    lblCountPlaylist->setAlignment(Qt::AlignCenter);

    // A range of 0 to 1000 gives positions in thousandths of the bar: 250 marks a quarter and 500
    // the middle.
    ProgBar = Named(new RangeSlider(this), "ProgBar");
    ProgBar->setGeometry(40, 458, 722, 34);
    ProgBar->setMinimum(0);
    ProgBar->setMaximum(1000);
    ProgBar->setLeftThumbVisible(false);
    // The bar ends at x = 762, so the time label starts 6 px to its right.
    lblwmp = MakeLabel(this, "lblwmp", QStringLiteral("00:00"), {768, 466, 40, 20}, 13, true);
    lblwmp->setAlignment(Qt::AlignCenter);
    Lblnowplay =
        MakeLabel<ElidedLabel>(this, "Lblnowplay", QStringLiteral("No Song"), {500, 27, 317, 20});
    FillSkinSlot(Lblnowplay);
    lblnextsong =
        MakeLabel<ElidedLabel>(this, "lblnextsong", QStringLiteral("No Song"), {935, 27, 211, 20});
    FillSkinSlot(lblnextsong);
    spnDurWmp = MakeSpin(this, "spnDurWmp");
    spnDurWmp->hide();

    lblUserNow = MakeLabel<ElidedLabel>(this, "lblUserNow", QString(), {74, 25, 167, 20});
    // This label keeps MakeLabel's white-on-transparent look, while lblUserNow gets the slot's
    // black background below.
    lbluser = MakeLabel<ElidedLabel>(this, "lbluser", QString(), {74, 29, 167, 19});
    lbljam = MakeLabel(this, "lbljam", QString(), {289, 29, 87, 19});
    FillSkinSlot(lbljam, Qt::AlignCenter);
    // The guest's name covers the user caption that shares its slot.
    FillSkinSlot(lblUserNow);
    // lblUserNow was created before lbluser, so without raise() the later sibling would be drawn
    // over it.
    lblUserNow->raise();
    Progbattery = Named(new QProgressBar(this), "Progbattery");
    Progbattery->setGeometry(1152, 25, 49, 21);
    Progbattery->setRange(0, 100);
    // The bar shows 0 until a charge between 0 and 100 is read.
    Progbattery->setValue(0);
    Progbattery->setTextVisible(false);
    Progbattery->setStyleSheet(QStringLiteral(
        "QProgressBar { background: #13162a; border: 1px solid #3a3f5c; border-radius: 4px; }"
        "QProgressBar::chunk { background: #3cc878; border-radius: 3px; margin: 1px; }"));
}

void Tfplayer::CreateStandbyScreen() {
    pnlStanby = MakeOverlay(this, "pnlStanby");
    // The hotspot picture covers the whole panel; the "start" rectangle spans x 846 to 1222 and y
    // 580 to 721, and the "scan" rectangle spans x 840 to 974 and y 515 to 567.
    hotstart = Named(new HotSpotPicture(pnlStanby), "hotstart");
    hotstart->setGeometry(0, 0, kWidth, kSkinHeight);
    hotstart->addHotSpot(QStringLiteral("start"), QRect(846, 580, 376, 141));
    hotstart->addHotSpot(QStringLiteral("scan"), QRect(840, 515, 134, 52));

    // The scan field sits just right of the "scan" hotspot (x 978 onward) and inside its height
    // band (y 523 to 559).
    edtscan = Named(new QLineEdit(pnlStanby), "edtscan");
    edtscan->setGeometry(978, 523, 211, 36);
    edtscan->setAlignment(Qt::AlignCenter);
    edtscan->setFrame(false);
    // Unlike the other fonts in this file, a default-constructed QFont is used here, so the field
    // keeps the application's default family.
    QFont scanFont;
    scanFont.setPixelSize(29);
    scanFont.setBold(true);
    edtscan->setFont(scanFont);
    edtscan->setStyleSheet(QStringLiteral("color: white; background: black; border: none;"));

    AdvSmoothTouchKeyBoard1 = Named(new TouchKeyboard(KeyboardLayout::TelephonePad, pnlStanby),
                                    "AdvSmoothTouchKeyBoard1");
    // The keypad (y 124 to 466), the notice (470 to 512), the scan row (515 onward) and the start
    // area (580 onward) form one column at x 840.
    AdvSmoothTouchKeyBoard1->setGeometry(840, 124, 372, 342);
    // The START button (x 856 to 1212, y 590 to 711) lies inside the "start" hotspot and is drawn
    // above the picture because it is created later.
    AdvSmoothButton5 =
        MakeButton(pnlStanby, "AdvSmoothButton5", QStringLiteral("START"), {856, 590, 356, 121});
    // Between the keypad and the check-in field.
    LblStandbyNotice = Named(new NoticeLabel(pnlStanby), "LblStandbyNotice");
    LblStandbyNotice->setGeometry(840, 470, 372, 42);
}

void Tfplayer::CreateLoadingPanel() {
    AdvPanel1 = Named(new SmoothPanel(this), "AdvPanel1");
    AdvPanel1->setGeometry(485, 260, 344, 223);
    Image1 = Named(new AnimatedPicture(AdvPanel1), "Image1");
    // The picture fills y 10 to 180 and the caption y 180 to 213, which leaves 10 px free above
    // and below within the panel's 223 px height.
    Image1->setGeometry(0, 10, 344, 170);
    Label1 = MakeLabel(AdvPanel1, "Label1", QStringLiteral("Loading"), {0, 180, 344, 33}, 20, true);
    Label1->setAlignment(Qt::AlignCenter);
}

void Tfplayer::CreateOrderPanel() {
    PanelOrder = MakeOverlay(this, "PanelOrder");
    // This replaces the black fill that MakeOverlay set.
    PanelOrder->setFillColor(QColor(10, 10, 16));

    MakeLabel(PanelOrder, "LabelCategory", QStringLiteral("Category"), {20, 16, 220, 30}, 20, true);
    // The three columns span x 20 to 240, 256 to 696 and 712 to 1260, with 16 px between them.
    AdvCategory = MakeList(PanelOrder, "AdvCategory", {20, 50, 220, 400}, 50,
                           SmoothListBox::Graphic::None, 16);
    MakeLabel(PanelOrder, "LabelMenu", QStringLiteral("Menu"), {256, 16, 440, 30}, 20, true);
    AdvItem =
        MakeList(PanelOrder, "AdvItem", {256, 50, 440, 400}, 60, SmoothListBox::Graphic::Open, 16);
    // The caption is a child of the list, placed at y 170 of its 400 px height so that it sits
    // mid-list; FillMenuList hides it and shows it again when the menu query returns no rows.
    Label21 = MakeLabel(AdvItem, "Label21", QStringLiteral("Select Category Menu"),
                        {0, 170, 440, 40}, 18);
    Label21->setAlignment(Qt::AlignCenter);
    MakeLabel(PanelOrder, "LabelListOrder", QStringLiteral("List Order Menu"), {712, 16, 548, 30},
              20, true);
    AdvOrder =
        MakeList(PanelOrder, "AdvOrder", {712, 50, 548, 400}, 60, SmoothListBox::Graphic::Open, 16);
    // ShowOrderList shows this caption exactly when the order table has no records.
    Label20 = MakeLabel(AdvOrder, "Label20", QStringLiteral("No Order"), {0, 170, 548, 40}, 18);
    Label20->setAlignment(Qt::AlignCenter);

    AdvSmoothTouchKeyBoard2 = Named(new TouchKeyboard(KeyboardLayout::QwertyWithDigits, PanelOrder),
                                    "AdvSmoothTouchKeyBoard2");
    AdvSmoothTouchKeyBoard2->setGeometry(20, 470, 820, 280);
    MakeLabel(PanelOrder, "LabelCatatan", QStringLiteral("Catatan"), {860, 466, 400, 26}, 16, true);
    CattOrderan = Named(new TUpperCasePlainEdit(PanelOrder), "CattOrderan");
    CattOrderan->setGeometry(860, 494, 400, 130);
    AdvSmoothButton4 =
        MakeButton(PanelOrder, "AdvSmoothButton4", QStringLiteral("Cancel"), {860, 646, 190, 100});
    AdvSmoothButton3 = MakeButton(PanelOrder, "AdvSmoothButton3", QStringLiteral("Next Order"),
                                  {1070, 646, 190, 100});

    // The detail pop-up is a child of PanelOrder created after the lists, so it is drawn over them
    // (x 330 to 950, y 80 to 480).
    PanelViewOrder = Named(new SmoothPanel(PanelOrder), "PanelViewOrder");
    PanelViewOrder->setGeometry(330, 80, 620, 400);
    // The pop-ups are opaque: the lists' hints behind them stay out of sight.
    PanelViewOrder->setFillColor(QColor(18, 20, 28));
    MakeLabel(PanelViewOrder, "LabelDetailMenu", QStringLiteral("Menu"), {24, 20, 120, 26}, 16);
    lblMenu =
        MakeLabel<ElidedLabel>(PanelViewOrder, "lblMenu", QString(), {150, 16, 420, 32}, 22, true);
    // The tag holds 0 while the detail shows a menu item and an order row's number while it shows
    // a row; addOrderClick appends a new row on 0 and edits the located row otherwise.
    lblMenu->setProperty("tag", 0);
    MakeLabel(PanelViewOrder, "LabelPrice", QStringLiteral("Price"), {24, 66, 120, 26}, 16);
    LblPrice = MakeLabel(PanelViewOrder, "LblPrice", QString(), {150, 62, 420, 32}, 22);
    MakeLabel(PanelViewOrder, "LabelQty", QStringLiteral("Qty."), {24, 126, 120, 26}, 16);
    BtMinOrder = MakeButton(PanelViewOrder, "BtMinOrder", QStringLiteral("-"), {150, 110, 70, 60});
    AeJum = MakeField(PanelViewOrder, "AeJum", {230, 115, 100, 50});
    // Read-only, so the quantity changes only through the minus and plus buttons, and
    // BtMinOrderClick never takes JumlahOrder below 1.
    AeJum->setReadOnly(true);
    AeJum->setAlignment(Qt::AlignCenter);
    BtPlusOrder =
        MakeButton(PanelViewOrder, "BtPlusOrder", QStringLiteral("+"), {340, 110, 70, 60});
    MakeLabel(PanelViewOrder, "LabelCatatanOrder", QStringLiteral("Catatan Order"),
              {24, 190, 200, 26}, 16);
    Catatan = Named(new TUpperCaseEdit(PanelViewOrder), "Catatan");
    Catatan->setGeometry(24, 220, 572, 46);
    // The label holds the item's idmenu, which addOrderClick stores in a new row's idmenu column.
    lblHintmenu = MakeLabel(PanelViewOrder, "lblHintmenu", QString(), {24, 276, 200, 20}, 12);
    addOrder =
        MakeButton(PanelViewOrder, "addOrder", QStringLiteral("Add Order"), {24, 310, 200, 70});
    AdvSmoothButton1 = MakeButton(PanelViewOrder, "AdvSmoothButton1",
                                  QStringLiteral("Delete Order"), {240, 310, 200, 70});
    AdvSmoothButton2 =
        MakeButton(PanelViewOrder, "AdvSmoothButton2", QStringLiteral("X"), {536, 310, 60, 70});

    // Created after PanelViewOrder as its sibling, so when both are shown the verification panel
    // is drawn on top.
    PnlVerify = Named(new SmoothPanel(PanelOrder), "PnlVerify");
    PnlVerify->setGeometry(336, 180, 573, 303);
    PnlVerify->setFillColor(QColor(18, 20, 28));
    Label22 =
        MakeLabel(PnlVerify, "Label22",
                  QStringLiteral("Untuk melanjutkan order ketik kode random berikut pada textbox"),
                  {20, 20, 533, 50}, 16);
    Label22->setWordWrap(true);
    // The two quote labels (x 176 to 206 and 366 to 396) sit on either side of LblVerify (206 to
    // 366), framing the code it shows.
    Label27 = MakeLabel(PnlVerify, "Label27", QStringLiteral("\""), {176, 80, 30, 60}, 36, true);
    LblVerify = MakeLabel(PnlVerify, "LblVerify", QString(), {206, 80, 160, 60}, 36, true);
    LblVerify->setAlignment(Qt::AlignCenter);
    Label28 = MakeLabel(PnlVerify, "Label28", QStringLiteral("\""), {366, 80, 30, 60}, 36, true);
    AeVeryfy = Named(new TUpperCaseEdit(PnlVerify), "AeVeryfy");
    AeVeryfy->setGeometry(186, 150, 200, 50);
    AeVeryfy->setAlignment(Qt::AlignCenter);
    AeVeryfy->setMaxLength(4);
    AdvBack = MakeButton(PnlVerify, "AdvBack", QStringLiteral("Back"), {20, 220, 200, 64});
    AdvOK = MakeButton(PnlVerify, "AdvOK", QStringLiteral("OK"), {353, 220, 200, 64});
    // Over the instructions, which the guest has read by the time OK fails.
    LblOrderNotice = Named(new NoticeLabel(PnlVerify, 8000), "LblOrderNotice");
    LblOrderNotice->setGeometry(20, 20, 533, 50);

    // AdvItemGraphicRightClick uses this list only as scratch space, splitting an item's text into
    // it with ParseDelimited; it is never shown.
    LBmenu = MakeHiddenList(PanelOrder, "LBmenu");
    LBmenu->hide();

    // The columns are declared here, ahead of the open() in OpenOrderPanel; "number" is the key
    // that locate() searches by, and catatan's 50 characters match the limit WireOrdering places
    // on Catatan.
    vtorder.addField(QStringLiteral("idmenu"), FieldType::Text, 20);
    vtorder.addField(QStringLiteral("qty"), FieldType::Integer);
    vtorder.addField(QStringLiteral("catatan"), FieldType::Text, 50);
    vtorder.addField(QStringLiteral("menu"), FieldType::Text, 50);
    vtorder.addField(QStringLiteral("number"), FieldType::Integer);
}

void Tfplayer::CreateRequestForm() {
    Panel_Request = MakeOverlay(this, "Panel_Request");
    const int labelX = 40;
    const int fieldX = 140;
    MakeLabel(Panel_Request, "LabelNama", QStringLiteral("Nama"), {labelX, 30, 90, 40}, 18);
    edtNama = MakeField(Panel_Request, "edtNama", {fieldX, 30, 420, 40});
    MakeLabel(Panel_Request, "LabelEmail", QStringLiteral("Email"), {labelX, 80, 90, 40}, 18);
    edtEmail = MakeField(Panel_Request, "edtEmail", {fieldX, 80, 420, 40});
    MakeLabel(Panel_Request, "LabelTelp", QStringLiteral("Telp"), {labelX, 130, 90, 40}, 18);
    edtTelp = MakeField(Panel_Request, "edtTelp", {fieldX, 130, 420, 40});
    // The pattern allows any run of digits, an empty one included, so letters and symbols cannot
    // be typed; edtTelp is the validator's parent and owns it.
    edtTelp->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtTelp));

    MakeLabel(Panel_Request, "LabelTitleRequest", QStringLiteral("Title Request"),
              {labelX, 186, 540, 30}, 18, true);
    MakeLabel(Panel_Request, "LabelArtisRequest", QStringLiteral("Artis Request"),
              {640, 186, 540, 30}, 18, true);
    static const char* const kSongNames[5] = {"edtSong1", "edtSong2", "edtSong3", "edtSong4",
                                              "edtSong5"};
    static const char* const kArtisNames[5] = {"edtArtis1", "edtArtis2", "edtArtis3", "edtArtis4",
                                               "edtArtis5"};
    // Row i lies at y = 220 + i × 48, which gives 220, 268, 316, 364 and 412, so the fifth row
    // ends at 452.
    for (int i = 0; i < 5; ++i) {
        edtSong[i] = MakeField(Panel_Request, kSongNames[i], {labelX, 220 + i * 48, 580, 40});
        edtArtis[i] = MakeField(Panel_Request, kArtisNames[i], {640, 220 + i * 48, 600, 40});
    }
    pnlcommand = Named(new SmoothPanel(Panel_Request), "pnlcommand");
    // The panel spans x 30 to 1250 and y 180 to 470, which covers both headings at y 186 and all
    // five rows down to 452; it is drawn above them because it is created later.
    pnlcommand->setGeometry(labelX - 10, 180, 1220, 290);
    pnlcommand->setCaption(QStringLiteral("Pesan"));
    // Opaque: the title and artist lines it covers stay out of sight.
    pnlcommand->setFillColor(QColor(18, 20, 28));
    Mguest = Named(new QPlainTextEdit(pnlcommand), "Mguest");
    Mguest->setGeometry(20, 50, 1180, 220);

    // Both buttons (y 30 to 170) sit right of the name, e-mail and telephone fields, which end at
    // x 560.
    btcancelrequest =
        MakeButton(Panel_Request, "btcancelrequest", QStringLiteral("Cancel"), {640, 30, 280, 140});
    btsubmitrequest =
        MakeButton(Panel_Request, "btsubmitrequest", QStringLiteral("Submit"), {960, 30, 280, 140});
    // Digits for the telephone, "@" "." "-" "_" for the e-mail address.
    AdvSmoothTouchKeyBoard3 = Named(new TouchKeyboard(KeyboardLayout::AddressEntry, Panel_Request),
                                    "AdvSmoothTouchKeyBoard3");
    // The keyboard starts at y 488, below the command panel's bottom edge at 470.
    AdvSmoothTouchKeyBoard3->setGeometry(40, 488, 1200, 270);
}

void Tfplayer::CreateDiagnosticStrip() {
    DiagnosticStrip = Named(new QWidget(this), "DiagnosticStrip");
    // The strip begins where the skin ends, at y 768, and is 300 px tall.
    DiagnosticStrip->setGeometry(0, kSkinHeight, kWidth, 300);
    // A plain QWidget does not paint a stylesheet background without WA_StyledBackground, so
    // without this line the #DiagnosticStrip colour would not appear.
    DiagnosticStrip->setAttribute(Qt::WA_StyledBackground);
    DiagnosticStrip->setStyleSheet(
        QStringLiteral("#DiagnosticStrip { background: #d8d8d8; } QLabel { color: #202020; }"));

    Sys_idroom = MakeSpin(DiagnosticStrip, "Sys_idroom");
    Sys_Room = Named(new QLineEdit(DiagnosticStrip), "Sys_Room");
    Sys_Port = MakeSpin(DiagnosticStrip, "Sys_Port");
    Sys_Channel = Named(new QLineEdit(DiagnosticStrip), "Sys_Channel");
    SYS_IP = Named(new QLineEdit(DiagnosticStrip), "SYS_IP");
    const QStringList activity{QStringLiteral("NOT ACTIVE"), QStringLiteral("ACTIVE")};
    Sys_Status = MakeChoice(DiagnosticStrip, "Sys_Status", activity);
    Sys_Players = MakeChoice(DiagnosticStrip, "Sys_Players", activity);
    Sys_User = Named(new QLineEdit(DiagnosticStrip), "Sys_User");
    Sys_Jam = Named(new QTimeEdit(DiagnosticStrip), "Sys_Jam");
    Sys_Jam->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    Sys_Durasi = MakeSpin(DiagnosticStrip, "Sys_Durasi");

    LBMain = MakeHiddenList(DiagnosticStrip, "LBMain");
    LBDetails = MakeHiddenList(DiagnosticStrip, "LBDetails");
    Memo1 = Named(new QPlainTextEdit(DiagnosticStrip), "Memo1");
    Memo1->setReadOnly(true);
    // Once the memo holds kReplyLinesKept blocks, QPlainTextEdit drops the oldest ones from the
    // top as new ones arrive.
    Memo1->setMaximumBlockCount(kReplyLinesKept);
    cbMode = MakeChoice(DiagnosticStrip, "cbMode",
                        {QStringLiteral("Songlist"), QStringLiteral("Hits"), QStringLiteral("New"),
                         QStringLiteral("Popular"), QStringLiteral("HD")});
    cbtitsing = MakeChoice(DiagnosticStrip, "cbtitsing",
                           {QStringLiteral("Artis"), QStringLiteral("Judul")});
    SpinEdit1 = MakeSpin(DiagnosticStrip, "SpinEdit1");
    SpinEdit2 = MakeSpin(DiagnosticStrip, "SpinEdit2");
    SpinEdit3 = MakeSpin(DiagnosticStrip, "SpinEdit3");
    SpinEdit5 = MakeSpin(DiagnosticStrip, "SpinEdit5");
    Edit2 = Named(new QLineEdit(DiagnosticStrip), "Edit2");
    Button2 = Named(new QPushButton(QStringLiteral("Menu"), DiagnosticStrip), "Button2");
    Button3 = Named(new QPushButton(QStringLiteral("Song Request"), DiagnosticStrip), "Button3");
    Button4 = Named(new QPushButton(QStringLiteral("Command"), DiagnosticStrip), "Button4");
    Button5 = Named(new QPushButton(QStringLiteral("Button5"), DiagnosticStrip), "Button5");
    getVersion =
        Named(new QPushButton(QStringLiteral("getVersion"), DiagnosticStrip), "getVersion");

    auto* grid = new QGridLayout(DiagnosticStrip);
    grid->setContentsMargins(8, 8, 8, 8);
    const std::pair<const char*, QWidget*> fields[] = {
        {"Sys_idroom", Sys_idroom},   {"Sys_Room", Sys_Room},   {"Sys_Port", Sys_Port},
        {"Sys_Channel", Sys_Channel}, {"SYS_IP", SYS_IP},       {"Sys_Status", Sys_Status},
        {"Sys_Players", Sys_Players}, {"Sys_User", Sys_User},   {"Sys_Jam", Sys_Jam},
        {"Sys_Durasi", Sys_Durasi},   {"cbMode", cbMode},       {"cbtitsing", cbtitsing},
        {"SpinEdit1", SpinEdit1},     {"SpinEdit2", SpinEdit2}, {"SpinEdit3", SpinEdit3},
        {"SpinEdit5", SpinEdit5},
    };
    // Entry n goes to grid row n % 8, with its caption in column (n / 8) × 2 and its widget in the
    // next column: cbMode, entry 10, lands in row 2 with columns 2 and 3, so the 16 entries fill
    // rows 0 to 7 of columns 0 to 3.
    int row = 0;
    for (const auto& [caption, widget] : fields) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), DiagnosticStrip), row % 8,
                        (row / 8) * 2);
        grid->addWidget(widget, row % 8, (row / 8) * 2 + 1);
        ++row;
    }
    // Columns 4 and 5 hold Edit2 in row 0, the memo in rows 1 to 4 and the two lists in rows 5 to
    // 7, and the button row is placed in row 8 across all six columns.
    grid->addWidget(new QLabel(QStringLiteral("Edit2"), DiagnosticStrip), 0, 4);
    grid->addWidget(Edit2, 0, 5);
    grid->addWidget(Memo1, 1, 4, 4, 2);
    grid->addWidget(LBMain, 5, 4, 3, 1);
    grid->addWidget(LBDetails, 5, 5, 3, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {Button2, Button3, Button4, Button5, getVersion}) {
        buttons->addWidget(button);
    }
    grid->addLayout(buttons, 8, 0, 1, 6);
}

void Tfplayer::CreateTimers() {
    // Each timer is parented to the window and only given its interval here; none is started.
    auto make = [this](const char* name, int interval) {
        auto* timer = Named(new QTimer(this), name);
        timer->setInterval(interval);
        return timer;
    };
    TimerPreparation = make("TimerPreparation", 1000);
    TmrHandle = make("TmrHandle", 1000);
    Tmrbattery = make("Tmrbattery", 1000);
    Timer1 = make("Timer1", 1000);
    // The search timer ticks every 50 ms, while every other timer here ticks once per second.
    tmrsearching = make("tmrsearching", 50);
    TmrCheckInPause = make("TmrCheckInPause", 1000);
}
