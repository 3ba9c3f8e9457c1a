#pragma once

#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workflow/service_settings.h"

class QLabel;
class QLineEdit;

namespace hc {

// Where the window keeps the service's settings: the settings file the dialog writes, and the
// --service-root given at start, which stays over the file's root.
struct SettingsPlace {
  std::filesystem::path file;
  std::optional<std::string> service_root;
};

// The dialog 服务设置: the service's root address, then the optional Host, cookie texts, params
// and enc_sec_key, the secrets in password fields, filled from the settings file. OK checks each
// field by the settings file's own rules and says what is wrong beside it; when all are right it
// writes the file, keeping the rest of it, and closes with the new settings.
class ServiceDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit ServiceDialog(SettingsPlace place, QWidget* parent = nullptr);

  // The settings written, once the dialog was accepted.
  const std::optional<ServiceSettings>& written() const { return written_; }

  void accept() override;

 private:
  struct Field {
    std::string_view key;
    QLineEdit* edit;
    QLabel* problem;
  };

  void tell(const Field& field, const QString& problem);

  SettingsPlace place_;
  std::string file_text_;                  // the file as it was when the dialog opened
  std::optional<std::string> unreadable_;  // why the file could not be read then
  std::vector<Field> fields_;
  QLabel* file_problem_ = nullptr;
  std::optional<ServiceSettings> written_;
};

// Asks for the service in the dialog; the new settings once written, nothing when cancelled.
[[nodiscard]] std::optional<ServiceSettings> ask_for_service(QWidget& parent,
                                                             const SettingsPlace& place);

}  // namespace hc
