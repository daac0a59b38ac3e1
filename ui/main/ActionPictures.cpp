/*
 * Each action picture is looked up by its index in a fixed table. On the first request for an
 * index, ActionPicture searches the Adwaita folders under Qt's theme search paths and collects
 * every size found into one QIcon. If the theme gives nothing, it takes the application style's
 * standard icon instead. The result is kept in function-level static arrays, so the file search
 * runs at most once per index for the life of the program.
 */
#include "ui/main/ActionPictures.h"

#include <array>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyle>

namespace {

struct TPictureSource {
    const char* name;                 // the theme's icon name
    QStyle::StandardPixmap fallback;  // when the theme is not installed
};

// 0 exchange, 1 new, 2 open, 3 print, 4 archive, 5 message, 6 comment,
// 7 settings, 8 help, 9 exit, 10 export, 11 receive, 12 send.
constexpr std::array<TPictureSource, 13> kPictures{{
    {"network-transmit-receive", QStyle::SP_BrowserReload},
    {"document-new", QStyle::SP_FileIcon},
    {"document-open", QStyle::SP_DialogOpenButton},
    {"document-print", QStyle::SP_FileDialogDetailedView},
    {"system-file-manager", QStyle::SP_DirIcon},
    {"dialog-information", QStyle::SP_MessageBoxInformation},
    {"mail-message-new", QStyle::SP_FileDialogContentsView},
    {"preferences-system", QStyle::SP_FileDialogInfoView},
    {"help-browser", QStyle::SP_DialogHelpButton},
    {"application-exit", QStyle::SP_DialogCloseButton},
    {"document-save-as", QStyle::SP_DialogSaveButton},
    {"go-down", QStyle::SP_ArrowDown},
    {"go-up", QStyle::SP_ArrowUp},
}};

// The sizes are tried smallest first, each in its own "NxN" folder. Within one size, the context
// folders are searched in the order of kContexts.
constexpr std::array<int, 7> kSizes{16, 24, 32, 48, 64, 96, 256};
constexpr std::array<const char*, 8> kContexts{"actions", "status", "legacy",     "apps",
                                               "places",  "emblems", "categories", "mimetypes"};

// Every size of the named picture in the Adwaita theme (symbolic pictures
// first: they share one look).
QIcon ThemePicture(const QString& name) {
    // For each size the first existing file wins: the symbolic PNG before the plain one, and
    // earlier contexts before later ones. The lambda's return ends only that size. For example,
    // name "go-up" at size 16 first tries 16x16/actions/go-up-symbolic.symbolic.png. A search path
    // that yields any file ends the loop over paths.
    QIcon icon;
    for (const QString& root : QIcon::themeSearchPaths()) {
        const QDir theme(root + QStringLiteral("/Adwaita"));
        if (!theme.exists()) continue;
        for (int size : kSizes) {
            const QString folder = QStringLiteral("%1x%1").arg(size);
            const auto addSize = [&] {
                for (const char* context : kContexts) {
                    const QString base = folder + QLatin1Char('/') + QLatin1String(context) +
                                         QLatin1Char('/') + name;
                    for (const QString& file : {base + QStringLiteral("-symbolic.symbolic.png"),
                                                base + QStringLiteral(".png")}) {
                        if (QFileInfo::exists(theme.filePath(file))) {
                            icon.addFile(theme.filePath(file), QSize(size, size));
                            return;
                        }
                    }
                }
            };
            addSize();
        }
        if (!icon.isNull()) break;
    }
    return icon;
}

}  // namespace

QIcon ActionPicture(int index) {
    // Both arrays live for the whole program; loaded marks which slots have already been searched,
    // so a slot that ended on the fallback is not searched again.
    static std::array<QIcon, kPictures.size()> cache;
    static std::array<bool, kPictures.size()> loaded{};
    // An index outside 0 to 12, such as the -1 that actions without a picture carry, gives a null
    // icon.
    if (index < 0 || index >= static_cast<int>(kPictures.size())) return {};
    const auto i = static_cast<size_t>(index);
    if (!loaded[i]) {
        cache[i] = ThemePicture(QLatin1String(kPictures[i].name));
        // The style icon is used only when the theme search found no file in any size.
        if (cache[i].isNull()) cache[i] = QApplication::style()->standardIcon(kPictures[i].fallback);
        loaded[i] = true;
    }
    return cache[i];
}
