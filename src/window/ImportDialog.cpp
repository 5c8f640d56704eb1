#include "window/ImportDialog.h"

#include "app/Config.h"
#include "kit/MessageBox.h"
#include "kit/Theme.h"
#include "kit/Toast.h"
#include "window/ImportPaths.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTime>
#include <QVBoxLayout>

namespace {

const QString greyText = QStringLiteral("#77849B");
const QString darkText = QStringLiteral("#16202E");
const QString headingText = QStringLiteral("#47546B");
const QString frameLine = QStringLiteral("#DCE5F4");
const QString cardFill = QStringLiteral("#F8FBFF");
const QString hoverFill = QStringLiteral("#E3ECFD");
const QString failureText = QStringLiteral("#C5372C");

int countVersionFolders(const QString& gameDir)
{
    return QDir(gameDir + QStringLiteral("/versions")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

ImportDialog::ImportDialog(QWidget* parent)
    : ToolDialog(QStringLiteral("导入游戏与资源"), parent),
      m_chooseFolder([this](const QString& title, const QString& start) {
          return QFileDialog::getExistingDirectory(this, title, start, QFileDialog::ShowDirsOnly);
      }),
      m_chooseFiles([this](const QString& title, const QString& start, const QString& filter) {
          return QFileDialog::getOpenFileNames(this, title, start, filter);
      })
{
    auto* body = new QVBoxLayout(this->body());
    body->setContentsMargins(0, 6, 0, 0);
    body->setSpacing(10);

    auto* intro =
        new QLabel(QStringLiteral("把已有的游戏目录接进来，或把下载好的模组 / 光影 / 资源包放进对应文件夹。"));
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(greyText));
    body->addWidget(intro);

    addImportCard(body, QStringLiteral("游戏本体（.minecraft）"),
                  QStringLiteral("选择已有的 .minecraft 目录，启动器会切换到它并扫描版本、模组与存档。"),
                  QStringLiteral("选择目录"), [this] { chooseGameDir(); });
    addImportCard(body, QStringLiteral("模组（.jar）"), QStringLiteral("复制到当前游戏目录的 mods/，支持一次选多个。"),
                  QStringLiteral("选择文件"), [this] { importFiles(QStringLiteral("mods")); });
    addImportCard(body, QStringLiteral("光影（.zip）"),
                  QStringLiteral("复制到 shaderpacks/；Iris / OptiFine 都能直接识别。"), QStringLiteral("选择文件"),
                  [this] { importFiles(QStringLiteral("shaderpacks")); });
    addImportCard(body, QStringLiteral("资源包（.zip）"),
                  QStringLiteral("复制到 resourcepacks/，包括模组翻译生成的资源包。"), QStringLiteral("选择文件"),
                  [this] { importFiles(QStringLiteral("resourcepacks")); });

    auto* separator = new QFrame;
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(frameLine));
    body->addWidget(separator);

    auto* heading = new QLabel(QStringLiteral("导入记录"));
    heading->setStyleSheet(QStringLiteral("color:%1;font-size:12px;font-weight:600;").arg(headingText));
    body->addWidget(heading);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("importLog"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea{background:transparent;border:none;}QScrollArea>QWidget>QWidget{background:transparent;}"));
    auto* logContent = new QWidget;
    m_logLayout = new QVBoxLayout(logContent);
    m_logLayout->setContentsMargins(0, 0, 0, 0);
    m_logLayout->setSpacing(3);
    m_logHint = new QLabel(QStringLiteral("还没有导入记录。上面选文件，结果会逐条列在这里。"));
    m_logHint->setObjectName(QStringLiteral("importLogHint"));
    m_logHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_logHint->setStyleSheet(QStringLiteral("color:%1;font-size:11px;background:transparent;").arg(greyText));
    m_logLayout->addWidget(m_logHint);
    m_logLayout->addStretch(1);
    scroll->setWidget(logContent);
    body->addWidget(scroll, 1);
}

void ImportDialog::setChoosers(FolderChooser folder, FilesChooser files)
{
    m_chooseFolder = std::move(folder);
    m_chooseFiles = std::move(files);
}

void ImportDialog::addImportCard(QVBoxLayout* body, const QString& title, const QString& description,
                                 const QString& buttonText, std::function<void()> action)
{
    auto* card = new QFrame;
    // Scoped to the card itself: its labels are frames too and must not draw the border.
    card->setObjectName(QStringLiteral("importCard"));
    card->setStyleSheet(QStringLiteral("QFrame#importCard{background:%1;border:1px solid %2;border-radius:10px;}")
                            .arg(cardFill, frameLine));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(14, 10, 12, 10);
    line->setSpacing(10);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* titleLabel = new QLabel(title);
    titleLabel->setStyleSheet(
        QStringLiteral("color:%1;font-size:13px;font-weight:600;background:transparent;").arg(darkText));
    auto* descriptionLabel = new QLabel(description);
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setStyleSheet(QStringLiteral("color:%1;font-size:11px;background:transparent;").arg(greyText));
    column->addWidget(titleLabel);
    column->addWidget(descriptionLabel);
    line->addLayout(column, 1);
    auto* button = new QPushButton(buttonText);
    button->setFixedSize(96, 30);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:1px solid %1;border-radius:8px;"
                                         "font-size:12px;color:%2;}QPushButton:hover{background:%3;border-color:%4;}")
                              .arg(frameLine, darkText, hoverFill, theme::accent().name()));
    connect(button, &QPushButton::clicked, this, action);
    line->addWidget(button);
    body->addWidget(card);
}

void ImportDialog::appendLogLine(const QString& text, const QString& colour)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(colour));
    m_logLayout->insertWidget(m_logLayout->count() - 1, label);
    m_logHint->hide();
}

bool ImportDialog::refuseWithoutGameDir()
{
    if (!Config::instance().gameDir.isEmpty())
        return false;
    appendLogLine(noGameDirText(), failureText);
    showToast(this, noGameDirText(), ToastWarning, 2800);
    return true;
}

void ImportDialog::chooseGameDir()
{
    const QString folder = m_chooseFolder(QStringLiteral("选择 .minecraft 目录"), QDir::homePath());
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(QStringLiteral("versions"))) &&
        !QFileInfo::exists(dir.filePath(QStringLiteral("libraries")))) {
        const bool useAnyway = msg::confirm(this, QStringLiteral("看起来不像游戏目录"),
                                            QStringLiteral("这个目录里没有 versions/ 或 libraries/。"),
                                            QStringLiteral("如果选错了，启动器会切到一个空目录，看不到任何版本。"),
                                            QStringLiteral("仍然使用"), QStringLiteral("重新选择"), true);
        if (!useAnyway)
            return;
    }
    Config& config = Config::instance();
    const QString previous = config.gameDir;
    config.gameDir = QDir::toNativeSeparators(folder);
    QString error;
    if (!config.save(configPath(), &error)) {
        config.gameDir = previous;
        const QString text = QStringLiteral("✗ 没能切换游戏目录：%1").arg(error);
        appendLogLine(text, failureText);
        showToast(this, QStringLiteral("游戏目录没有切换：设置写不进 config.json"), ToastError, 2800);
        return;
    }
    const int versions = countVersionFolders(folder);
    appendLogLine(QStringLiteral("✓ 游戏目录已切换：%1（发现 %2 个版本）").arg(config.gameDir).arg(versions),
                  theme::accent().name());
    showToast(this, QStringLiteral("已切换游戏目录，发现 %1 个版本").arg(versions), ToastSuccess, 2800);
    emit gameDirChanged();
}

void ImportDialog::importFiles(const QString& sub)
{
    if (refuseWithoutGameDir())
        return;
    const QString filter =
        sub == QLatin1String("mods") ? QStringLiteral("模组 (*.jar)") : QStringLiteral("压缩包 (*.zip)");
    const QStringList files = m_chooseFiles(QStringLiteral("选择要导入的文件"),
                                            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), filter);
    if (files.isEmpty())
        return;
    const QString folder = QDir(Config::instance().gameDir + QLatin1Char('/') + sub).absolutePath();
    QDir().mkpath(folder);
    int imported = 0;
    int failed = 0;
    for (const QString& file : files) {
        // Only the chosen file's own name reaches the target path.
        const QString target = folder + QLatin1Char('/') + QFileInfo(file).fileName();
        if (replaceFileWithCopy(file, target))
            ++imported;
        else
            ++failed;
    }
    appendLogLine(QStringLiteral("%1 已导入 %2 个，失败 %3 个 → %4")
                      .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")))
                      .arg(imported)
                      .arg(failed)
                      .arg(folder),
                  failed == 0 ? headingText : failureText);
    showToast(this, QStringLiteral("已导入 %1 个文件到 %2/").arg(imported).arg(sub),
              failed == 0 ? ToastSuccess : ToastWarning, 2800);
}
