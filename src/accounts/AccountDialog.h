#pragma once

#include "accounts/MsChain.h"
#include "app/Config.h"
#include "kit/VokDialog.h"

#include <QList>
#include <QPoint>

class ElidedLabel;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SteveAvatar;
class VokButton;

// The account manager: a list of the accounts and an editor for the selected
// one, all on a working copy that reaches the settings only through
// "使用此账户". The opener reads saved after exec().
class AccountDialog : public VokDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(AccountDialog)

public:
    explicit AccountDialog(QWidget* parent);

    QList<Account> accounts; // the working copy
    int selected = 0;
    bool saved = false;

    // One operation per control.
    void selectAccount(int index);
    void regenerateUuid();
    void saveAccounts();
    void addOfflineAccount();
    void addMicrosoftAccount();
    void reloginSelected();
    void deleteSelected();
    void chooseSkin();
    // The part of "选择图片" after the file was chosen.
    void chooseSkinFile(const QString& path);
    void resetSkin();
    void openSkinLibrary();

signals:
    void accountsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void commitEditor();
    void loadEditor();
    void rebuildList();
    void setNote(const QString& text, const QString& colour);
    // The skin label (its file name, elided, in full as tool tip) and the avatar; empty: the default skin.
    void showSkin(const QString& path);
    // Runs the sign-in dialog centred on this window; the profile when it succeeded.
    bool runSignIn(const QString& refreshToken, ms::Profile* profile);

    QList<QWidget*> m_rows;
    bool m_dragging = false;
    QPoint m_dragOffset;

    QVBoxLayout* m_listLayout = nullptr;
    SteveAvatar* m_avatar = nullptr;
    QLabel* m_kind = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_uuid = nullptr;
    VokButton* m_generate = nullptr;
    QLabel* m_note = nullptr;
    ElidedLabel* m_skinLabel = nullptr;
    VokButton* m_relogin = nullptr;
};
