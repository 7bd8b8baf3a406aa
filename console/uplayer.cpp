// Creation, destruction and the log of the console window.
#include "console/uplayer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <stdexcept>

#include "app/umodule.h"
#include "console/skinhost.h"

// Starts null; nothing in this file sets it.
Tfplayer* fplayer = nullptr;

namespace {
constexpr int kWidth = 1280;
constexpr int kSkinHeight = 768;
// The skin's height plus 300 pixels for the diagnostic strip, which sits below the skin panels
// placed at the top.
constexpr int kDiagnosticHeight = 1068;
}  // namespace

Tfplayer::Tfplayer(Tfmodule& module, IPlatform& platform, Tfloading* loading, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      SpCall(QStringLiteral("SpCall"), &module.AdoConn, TAdoCommand::Kind::StoredProc),
      AdoSpFlast(QStringLiteral("AdoSpFlast"), &module.AdoConn, TAdoCommand::Kind::StoredProc),
      ADOplaylistnew(QStringLiteral("ADOplaylistnew"), &module.AdoConn,
                     TAdoCommand::Kind::StoredProc),
      ADOpriority(QStringLiteral("ADOpriority"), &module.AdoConn, TAdoCommand::Kind::Query),
      ADOupdatepriority(QStringLiteral("ADOupdatepriority"), &module.AdoConn,
                        TAdoCommand::Kind::Query),
      SpCallAuthen(QStringLiteral("SpCallAuthen"), &module.AdoAuthen,
                   TAdoCommand::Kind::StoredProc),
      ADOTransaksi(QStringLiteral("ADOTransaksi"), &module.ADOTransaksi,
                   TAdoCommand::Kind::StoredProc),
      ADOSPMenu(QStringLiteral("ADOSPMenu"), &module.ADOTransaksi, TAdoCommand::Kind::StoredProc),
      Adosave(QStringLiteral("Adosave"), &module.ADOTransaksi, TAdoCommand::Kind::Query),
      module_(module),
      platform_(platform),
      loading_(loading) {
    setObjectName(QStringLiteral("fplayer"));
    setWindowTitle(QStringLiteral("player"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#fplayer { background: black; }"));
    // Designed with its diagnostic strip; creation shrinks it when the strip is off.
    resize(kWidth, kDiagnosticHeight);

    MemLog = new QPlainTextEdit(this);
    MemLog->setObjectName(QStringLiteral("MemLog"));
    MemLog->setPlainText(QStringLiteral("MemLog"));
    MemLog->hide();

    // The controls are built before anything is wired, because the connect calls and command rows
    // below take these widget pointers.
    CreateSkinRegions();
    CreateDiagnosticStrip();
    CreateOrderPanel();
    CreateRequestForm();
    CreateStandbyScreen();
    CreateLoadingPanel();
    CreateTimers();
    TimerPreparation->start();
    connect(MainSkinNew, &TSkinHost::FSCommand, this, &Tfplayer::MainSkinNewFSCommand);
    WireSongs();
    WireBooking();
    WirePlayer();
    WireOrdering();
    // The diagnostic strip's version button, for the technician.
    connect(getVersion, &QPushButton::clicked, this, &Tfplayer::getVersionClick);
    RegisterCommands();

    // Runs last, since it hides and resizes panels that the Create steps above made.
    FormCreate();
}

void Tfplayer::FormCreate() {
    CekAkses = 0;
    pilihplay = 0;
    PanelOrder->hide();
    PanelViewOrder->hide();
    PnlVerify->hide();
    Panel_Request->hide();
    kondisi = QStringLiteral("0");
    // The logs name guests and rooms: they are kept only the venue's days.
    const QStringList removed =
        RemoveRunLogsOlderThan(LogFolder(), module_.LogDays, QDateTime::currentDateTime());
    // The journal hears only of actual removals; an empty sweep stays silent.
    if (!removed.isEmpty()) {
        qInfo("lyrabox: %lld logs older than %d days removed from %s",
              static_cast<long long>(removed.size()), module_.LogDays, qPrintable(LogFolder()));
    }
    WriteLog(QStringLiteral("Form Create"));
    // If the loading animation fails to load, one "Form Create " log line is written and every
    // later step is skipped. IMCClient then stays null, the window keeps its full diagnostic
    // height and stays enabled.
    Guarded(QStringLiteral("Form Create "), [this] {
        if (!Image1->load(module_.PullPath + QStringLiteral("tools/gambar/loading.gif"))) {
            throw std::runtime_error(Image1->errorString().toStdString());
        }
        Image1->start();
        IMCClient = std::make_unique<TIMCClient>();
        IMCClient->SetReplyLimit(kReplyLimit);
        for (SmoothPanel* panel : {pnlStanby, PanelOrder, Panel_Request}) {
            panel->setGeometry(0, 0, kWidth, kSkinHeight);
        }
        // With monitor 1 the window stays 1068 high and shows the strip; with any other value it
        // is cut to 768, leaving the strip outside the window.
        resize(kWidth, module_.monitor == 1 ? kDiagnosticHeight : kSkinHeight);
        MainSkinNew->SetMovie(module_.PullPath + QStringLiteral("tools/gambar/main.qml"));
        setEnabled(false);
    });
}

Tfplayer::~Tfplayer() {
    // A throw from SaveLog (an unwritable log) becomes a message box and cannot leave the
    // destructor.
    Unguarded([this] { FormDestroy(); });
}

void Tfplayer::FormDestroy() {
    // After a close event has already said goodbye, closing_ makes this send nothing.
    SayGoodbye();
    QApplication::quit();
    // quit returns at once and only asks the event loop to end, so this line and SaveLog still
    // run.
    WriteLog(QStringLiteral("Form Fplayer Destroy"));
    // A kiosk that restarts the console must not wait for a tap: where the
    // log goes is said in the journal, not in a message box.
    qInfo("lyrabox: the log is saved in %s", qPrintable(LogFolder()));
    // Last, so the destroy line is in the file before it closes.
    SaveLog();
}

// Leaving the console tells the room player; the close is never refused.
void Tfplayer::FormCloseQuery() {
    SayGoodbye();
    QApplication::quit();
}

void Tfplayer::FormClose() {
    SayGoodbye();
    QApplication::quit();
}

void Tfplayer::SayGoodbye() {
    if (closing_) {
        return;
    }
    closing_ = true;
    // A dialog left open would outlive the window it acts on.
    delete errorDialog_.data();
    for (QTimer* timer :
         {TimerPreparation, TmrHandle, Tmrbattery, Timer1, tmrsearching, TmrCheckInPause}) {
        timer->stop();
    }
    // The timers stop first, so no tick can send anything after "GI#".
    Kirim(QStringLiteral("GI#"));
}

void Tfplayer::closeEvent(QCloseEvent* event) {
    Unguarded([this] { FormCloseQuery(); });
    // Each call has its own guard, so a failure in the first does not skip the second. The second
    // goodbye returns early because of closing_.
    Unguarded([this] { FormClose(); });
    event->accept();
}

void Tfplayer::WriteLog(const QString& label, const QString& message) {
    // For example, label "Form Create" at 14:03:07 gives "*14:03:07 =>Form Create".
    const QString line = QLatin1Char('*') +
                         QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) +
                         QStringLiteral(" =>") + label + message;
    if (runLog_.IsOpen()) {
        runLog_.Append({}, {}, line);
    } else {
        // With no open file, a new name is chosen and MemLog's text is written first. If opening
        // fails, every later line tries again with a fresh name and the whole MemLog as head.
        runLog_.Append(NextLogFileName(LogFolder()), MemLog->toPlainText(), line);
    }
    // MemLog takes the line only after the file does, so the head passed above never holds it
    // twice.
    MemLog->appendPlainText(line);
}

// The stored exception is rethrown so its type can be caught; anything not derived from
// std::exception gets a fixed text.
QString Tfplayer::FailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

QString Tfplayer::LogFolder() const {
    return module_.PullPath + QStringLiteral("log/");
}

QString Tfplayer::NextLogFileName(const QString& folder) {
    const QDir dir(folder);
    // Hidden ".txt" files count too. For example, two files "a.txt" and "Log 3.txt" give 3, which
    // is taken, so the result is "Log 4.txt". A missing folder gives 1.
    qsizetype number =
        dir.exists()
            ? dir.entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden).size() + 1
            : 1;
    while (QFileInfo::exists(dir.filePath(QStringLiteral("Log %1.txt").arg(number)))) {
        ++number;
    }
    return dir.filePath(QStringLiteral("Log %1.txt").arg(number));
}

void Tfplayer::SaveLog() {
    // The error is read before Close. The file closes and MemLog empties even when the throw
    // follows.
    const QString failure = runLog_.ErrorText();
    runLog_.Close();
    MemLog->clear();
    if (!failure.isEmpty()) {
        throw std::runtime_error(failure.toStdString());
    }
}
