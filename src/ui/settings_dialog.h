#pragma once

#include "config_manager.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class Prompter;

/**
 * The settings dialog: every user setting in one place, with the custom colour palette. Each opening
 * shows what the store holds at that moment; "Save" writes all of it back and applies it to the parent
 * window's grids, anything else discards every change.
 */
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    /**
     * A dialog over the settings store. Its colour question goes through `prompter` when given (tests
     * script it), else through the real colour dialog over this dialog.
     */
    explicit SettingsDialog(QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~SettingsDialog() override;

    /** The text colour that reads on the colour `hex`: "#000000" or "#ffffff"; black when it is no colour. */
    static QString _best_foreground_for_hex(const QString &hex);

    ConfigManager config_manager;

    QCheckBox *multi_column_selection_check = nullptr;
    QCheckBox *ignore_empty_cells_check = nullptr;
    QCheckBox *multi_column_select_all_check = nullptr;
    QCheckBox *show_row_numbers_check = nullptr;
    QCheckBox *debug_mode_check = nullptr;
    QCheckBox *crosshair_enabled_check = nullptr;
    QCheckBox *crosshair_hover_check = nullptr;
    QLineEdit *crosshair_thickness_edit = nullptr;
    QCheckBox *show_column_letters_check = nullptr;
    QLineEdit *header_min_width_edit = nullptr;
    QCheckBox *column_colors_check = nullptr;
    QCheckBox *high_contrast_check = nullptr;
    QListWidget *palette_list = nullptr;
    QPushButton *palette_add_button = nullptr;
    QPushButton *palette_remove_button = nullptr;
    QPushButton *palette_reset_button = nullptr;
    QPushButton *save_button = nullptr;
    QPushButton *cancel_button = nullptr;

    /** The working copy of the custom palette, most recently used first; stored only by "Save". */
    QStringList _palette;

public slots:
    /** Writes every setting in the dialog, applies them to the parent window's grids and accepts. */
    void save_settings();
    void _palette_add_clicked();
    void _palette_remove_clicked();
    void _palette_reset_clicked();

private:
    void _update_palette_list();

    Prompter *prompter_;
    std::unique_ptr<Prompter> own_prompter_;
};
