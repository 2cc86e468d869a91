/*
 * Stands in for the file dialog and the progress bars, turning what they would show into journal
 * entries and events. A dialog gathers filters, journals its showing, then takes its answer from a
 * queue of prepared choices or, when that is empty, from a callback. Both bars send their state
 * through one helper to the current model. Each tells a begin when built and an end when
 * destroyed, so its lifetime frames its events.
 */
#include <sys/stat.h>

#include "model/DocumentFile.h"
#include "model/Model.h"
#include "model/OpenFileDialog.h"

// ---- Files and file types -----------------------------------------------------------------------

bool16 WFileUtility::Exists() const {
  // A directory counts as existing too, since stat only has to succeed.
  struct stat info {};
  return !file.path.empty() && stat(file.path.c_str(), &info) == 0 ? kTrue : kFalse;
}

void FileTypeRegistry::GetAllFileExtension(uint32 fileTypeID, std::vector<QdString>& extensions,
                                           bool16 clearFirst) {
  // Clearing comes before the type is looked up, so an unknown type with clearFirst leaves an
  // empty list, and without it an untouched one.
  if (clearFirst) extensions.clear();
  const char* extension = fileTypeID == kDocumentFileTypeID   ? kestrum::host::kDocumentExtension
                          : fileTypeID == kTemplateFileTypeID ? kestrum::host::kTemplateExtension
                                                              : nullptr;
  if (!extension) return;
  QdString text(extension);
  text.SetTranslatable(kFalse);
  extensions.push_back(text);
}

IQdStream::~IQdStream() = default;

namespace kestrum::host {

void OpenFileDialogImpl::AddFilter(const QdString& family, const QdString& extension) {
  // The family is kept as it reads now; a later change of language does not reach it.
  std::string shown = family.GetDisplayString();
  filters.emplace_back(shown, extension.GetUTF8String());
  if (Host* host = Host::Current())
    host->GetJournal().Record("IOpenFileDialog::AddFilter",
                              {{"family", shown}, {"extension", extension.GetUTF8String()}});
}

bool16 OpenFileDialogImpl::DoDialog(IQdUnknown*, SysFileList* files, bool16 allowMultiple,
                                    const QdString* title, void*) {
  Host* host = Host::Current();
  if (!host || !files) return kFalse;
  std::vector<std::string> extensions;
  std::vector<FileFilter> shown;
  for (const auto& [family, extension] : filters) {
    extensions.push_back(extension);
    shown.push_back({family, extension});
  }
  // Journaled before an answer is sought, so cancelled and unanswered dialogs leave an entry too.
  host->GetJournal().Record("IOpenFileDialog::DoDialog",
                            {{"extensions", extensions},
                             {"allowMultiple", allowMultiple},
                             {"title", title ? title->GetDisplayString() : std::string()}});
  UserAnswers& answers = host->Answers();
  std::optional<std::string> choice;
  if (!answers.fileChoices.empty()) {
    choice = answers.fileChoices.front();
    // One queued choice serves one dialog, and the callback is not asked while any remain.
    answers.fileChoices.pop_front();
  } else if (answers.askFile) {
    auto asked = answers.askFile(shown, title ? title->GetDisplayString() : std::string());
    // No answer at all is noted in unanswered; an answer without a path is a cancel and leaves
    // that note alone.
    if (!asked) {
      answers.unanswered = "the file dialog found no answer";
      return kFalse;
    }
    choice = *asked;
  } else {
    answers.unanswered = "the file dialog found no answer";
    return kFalse;
  }
  if (!choice) return kFalse;  // cancelled
  files->Append(SysFile{*choice});
  return kTrue;
}

}  // namespace kestrum::host

// ---- Progress -----------------------------------------------------------------------------------

namespace {

// Without a current model nothing is told. The two empty members are the work and its subject,
// which only the host's own work fills; the journal omits an empty work.
void Report(const char* kind, const std::string& title, int32 position, int32 minimum,
            int32 maximum) {
  if (auto* model = kestrum::host::Model::Current())
    model->Progress({kind, title, position, minimum, maximum, {}, {}});
}

}  // namespace

struct TaskProgressBar::Private {
  std::string title;
  int32 tasks = 0;
  int32 done = 0;
};

TaskProgressBar::TaskProgressBar(const QdString& title, int32 taskCount, unsigned char,
                                 unsigned char, IProgressControlData*, uint32)
    : d(new Private{title.GetDisplayString(), taskCount, 0}) {
  Report("begin", d->title, 0, 0, d->tasks);
}

TaskProgressBar::~TaskProgressBar() {
  // Tells the count reached, which stays below tasks when the work stops early.
  Report("end", d->title, d->done, 0, d->tasks);
  delete d;
}

void TaskProgressBar::DoTask(const QdString& taskName, int32 taskCount) {
  // Counted before the report: of 10 tasks, two calls with 3 tell 3, then 6.
  d->done += taskCount;
  std::string name = taskName.IsEmpty() ? d->title : taskName.GetDisplayString();
  Report("task", name, d->done, 0, d->tasks);
}

struct RangeProgressBar::Private {
  std::string title;
  int32 minimum;
  int32 maximum;
  int32 position;
  Callback callback;
};

RangeProgressBar::RangeProgressBar(const QdString& title, int32 minimum, int32 maximum,
                                   unsigned char, unsigned char, IProgressControlData*, uint32,
                                   Callback callback)
    : d(new Private{title.GetDisplayString(), minimum, maximum, minimum, callback}) {
  Report("begin", d->title, d->position, d->minimum, d->maximum);
}

RangeProgressBar::~RangeProgressBar() {
  Report("end", d->title, d->position, d->minimum, d->maximum);
  delete d;
}

void RangeProgressBar::SetPosition(int32 position) {
  const int32 before = d->position;
  d->position = position < d->minimum ? d->minimum : position > d->maximum ? d->maximum : position;
  // Over a long range only each hundredth of the way is told: a bar moved once per style of
  // 100,000 would cost the work more than the bar is worth.
  const int64 span = static_cast<int64>(d->maximum) - d->minimum;
  // Worked in 64 bits, as the product can pass the int32 range. From 0 to 100,000, position 1,999
  // gives 1 and 2,000 gives 2, so that move is told.
  auto hundredth = [&](int32 at) { return (static_cast<int64>(at) - d->minimum) * 100 / span; };
  // The short-span test must come first: it keeps an empty range from dividing by zero.
  if (span <= 100 || d->position == d->maximum || hundredth(d->position) != hundredth(before))
    Report("position", d->title, d->position, d->minimum, d->maximum);
  // The callback hears every call, even one not reported, and gets the clamped position.
  if (d->callback) d->callback(d->position, nullptr);
}

int32 RangeProgressBar::GetPosition() const { return d->position; }
int32 RangeProgressBar::GetMinimum() const { return d->minimum; }
int32 RangeProgressBar::GetMaximum() const { return d->maximum; }
// Raises no event itself; the new text appears as the title from the next report on.
void RangeProgressBar::SetTaskText(const QdString& text) { d->title = text.GetDisplayString(); }
