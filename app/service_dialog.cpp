/*
 * Shows the service settings as a form with one line edit per entry of field_designs, each filled
 * from the settings file, and writes the file back when OK passes its checks. The constructor
 * reads the file once and keeps its text along with any read error. accept() checks each field,
 * then builds the whole new file text from the kept text and the changes, reads it back and
 * resolves it as a start would, and only then writes it. After a successful accept, written()
 * holds the resolved settings, which ask_for_service returns.
 */
#include "app/service_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "app/code_page_qstring.h"
#include "app/window_texts.h"
#include "cli/settings_file.h"
#include "cli/settings_writer.h"

namespace hc {
namespace {

// One form row: the settings key it edits, the label shown beside it, and whether its value is
// masked like a password.
struct FieldDesign {
  std::string_view key;
  const char* label;  // UTF-8
  bool secret;
};

// The form rows follow this order, and so does fields_, so the root address row comes first and
// takes the initial focus.
constexpr FieldDesign field_designs[] = {
    {setting_keys::root_url, window_texts::root_url_field, false},
    {setting_keys::host, window_texts::host_field, false},
    {setting_keys::chart_cookies, window_texts::chart_cookies_field, true},
    {setting_keys::comment_cookies, window_texts::comment_cookies_field, true},
    {setting_keys::params, window_texts::params_field, true},
    {setting_keys::enc_sec_key, window_texts::enc_sec_key_field, true},
};

// The file's text, read as every start reads it; empty when there is none yet.
Result<std::string> text_of(const std::filesystem::path& file) {
  std::error_code ignored;
  // A missing file is not an error: the dialog opens empty and OK creates the file. An error from
  // the existence check itself counts as no file.
  if (!std::filesystem::exists(file, ignored)) {
    return std::string();
  }
  return read_settings_file_text(file);
}

}  // namespace

ServiceDialog::ServiceDialog(SettingsPlace place, QWidget* parent)
    : QDialog(parent), place_(std::move(place)) {
  // A read failure leaves file_text_ empty and is kept in unreadable_, which later stops accept()
  // from writing.
  if (Result<std::string> text = text_of(place_.file)) {
    file_text_ = std::move(text).value();
  } else {
    unreadable_ = text.error();
  }
  setWindowTitle(QString::fromUtf8(window_texts::service_dialog_title));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);

  const std::string file_name = place_.file.string();
  // Parsed only to prefill the fields; when the text does not parse, value_in_file yields empty
  // strings and every field starts blank.
  const auto entries = read_settings_text(file_name, file_text_);
  const auto value_in_file = [&entries](std::string_view key) {
    if (entries) {
      for (const SettingsEntry& entry : *entries) {
        if (entry.key == key) {
          return qstring_from_code_page(entry.value);
        }
      }
    }
    return QString();
  };

  for (const FieldDesign& design : field_designs) {
    auto* edit = new QLineEdit(value_in_file(design.key), this);
    edit->setEchoMode(design.secret ? QLineEdit::Password : QLineEdit::Normal);
    edit->setMinimumWidth(fontMetrics().averageCharWidth() * 48);
    edit->setAccessibleName(QString::fromUtf8(design.label));
    auto* problem = new QLabel(this);
    problem->setTextFormat(Qt::PlainText);
    QPalette colours = problem->palette();
    colours.setColor(QPalette::WindowText, Qt::darkRed);
    problem->setPalette(colours);
    problem->hide();
    auto* label = new QLabel(QString::fromUtf8(design.label), this);
    label->setBuddy(edit);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(edit);
    column->addWidget(problem);
    form->addRow(label, column);
    fields_.push_back({design.key, edit, problem});
  }

  auto* where = new QLabel(QString::fromUtf8(window_texts::service_dialog_file) +
                               QString::fromLocal8Bit(file_name.c_str()),
                           this);
  where->setTextFormat(Qt::PlainText);
  where->setWordWrap(true);
  layout->addWidget(where);
  file_problem_ = new QLabel(this);
  file_problem_->setTextFormat(Qt::PlainText);
  file_problem_->setWordWrap(true);
  // A file that cannot be read is never written over: what it holds would be lost.
  file_problem_->setText(QString::fromStdString(unreadable_.value_or("")));
  file_problem_->setVisible(unreadable_.has_value());
  layout->addWidget(file_problem_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8(window_texts::dialog_ok));
  buttons->button(QDialogButtonBox::Cancel)
      ->setText(QString::fromUtf8(window_texts::dialog_cancel));
  connect(buttons, &QDialogButtonBox::accepted, this, &ServiceDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ServiceDialog::reject);
  layout->addWidget(buttons);
  fields_.front().edit->setFocus();
}

void ServiceDialog::tell(const Field& field, const QString& problem) {
  field.problem->setText(problem);
  field.problem->setVisible(!problem.isEmpty());
  field.edit->setAccessibleDescription(problem);
}

void ServiceDialog::accept() {
  std::vector<SettingChange> changes;
  const Field* first_wrong = nullptr;
  for (const Field& field : fields_) {
    // Surrounding whitespace is dropped before checking and saving, so a field of only spaces
    // counts as empty.
    const std::string value = code_page_from_qstring(field.edit->text().trimmed());
    QString problem;
    if (value.empty()) {
      if (field.key == setting_keys::root_url) {
        problem = QString::fromUtf8(window_texts::field_required);
      }
    } else if (const auto checked = with_setting(built_in_service_settings(), field.key, value);
               !checked) {
      problem = QString::fromStdString(checked.error());
    } else if (field.key == setting_keys::root_url &&
               !service_configured(settings_for_root(value))) {
      problem = QString::fromUtf8(window_texts::field_placeholder);
    }
    tell(field, problem);
    if (!problem.isEmpty() && first_wrong == nullptr) {
      first_wrong = &field;
    }
    // Every field becomes a change, even an unchanged one, and an empty field becomes a change
    // with no value.
    changes.emplace_back(std::string(field.key),
                         value.empty() ? std::nullopt : std::optional<std::string>(value));
  }
  // All fields are checked before this return, so every wrong field shows its problem at once, not
  // only the first.
  if (first_wrong != nullptr) {
    first_wrong->edit->setFocus();
    adjustSize();  // room for the problems told
    return;
  }

  // The whole file as it would be, read back by the rules every start reads it by.
  const std::string file_name = place_.file.string();
  // The single-field checks can pass while the combined file fails, so the whole text is parsed
  // and resolved with the --service-root from start before anything is written.
  const std::string text = settings_text_with(file_text_, changes);
  const auto entries = read_settings_text(file_name, text);
  Result<ServiceSettings> settings =
      entries ? resolve_settings(file_name, *entries, place_.service_root)
              : Result<ServiceSettings>(ErrorText{entries.error()});
  // Problems are taken in order: an unreadable file first, then settings that do not resolve, then
  // a failed write. Only the first is shown, and the dialog stays open.
  std::optional<std::string> problem = unreadable_;
  if (!problem && !settings) {
    problem = settings.error();
  }
  if (!problem) {
    problem = write_settings_file(place_.file, text);
  }
  if (problem) {
    file_problem_->setText(QString::fromStdString(*problem));
    file_problem_->show();
    adjustSize();
    return;
  }
  written_ = std::move(settings).value();
  QDialog::accept();
}

std::optional<ServiceSettings> ask_for_service(QWidget& parent, const SettingsPlace& place) {
  ServiceDialog dialog(place, &parent);
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.written();
}

}  // namespace hc
