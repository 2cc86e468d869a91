// The commands on documents: new, open, save, close, front and the pages.
#include <kestrum/Alerts.h>

#include "core/JsonText.h"
#include "model/ModelApi.h"
#include "shell/CommandHandlers.h"
#include "shell/StatePrinter.h"

namespace kestrum::shell::commands {
namespace {

namespace model = host::model;

// Returns its own copy of the name, which stays usable after the document is closed or renamed.
std::string DocumentName(IDocument* document) { return document->GetName().GetUTF8String(); }

}  // namespace

// Reads every argument before anything is created, so one bad section refuses the whole command
// and leaves no half-made document.
Result New(Shell& shell, const ParsedCommand& c) {
  std::vector<host::SectionSpec> sections;
  if (c.args.empty()) sections.push_back({"", 1, 1});
  for (const Word& word : c.args) {
    // A page count, or a section PREFIX:PAGES[:START].
    host::SectionSpec section;
    std::string_view text = word.text;
    // Worked through for B:8:5: the first colon gives the prefix B and leaves 8:5, the second
    // gives the start 5 and leaves 8, the page count. A plain 4 has no colon and is a count
    // without a prefix.
    size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
      section.prefix = std::string(text.substr(0, colon));
      text = text.substr(colon + 1);
      size_t second = text.find(':');
      if (second != std::string_view::npos) {
        auto start = ToInt(text.substr(second + 1));
        if (!start || *start < 1) return Result::Refused("not a first page number: " + word.text);
        section.start = *start;
        // Cut only after the start number has been read, because the same view holds both numbers.
        text = text.substr(0, second);
      }
    }
    auto pages = ToInt(text);
    // The limit applies to each section, not to the document: A:9999 B:9999 passes. Messages quote
    // word.text, as text has been cut down by now.
    if (!pages || *pages < 1 || *pages > 9999)
      return Result::Refused("not a page count (1 to 9999): " + word.text);
    section.pages = *pages;
    sections.push_back(section);
  }
  std::string error;
  // Asked for only once all the arguments have passed, so a refused line never gets as far as
  // requesting a name.
  std::string name = shell.NextUntitledName();
  IDocument* document = model::CreateDocument(shell.GetHost(), name, sections, true, &error);
  if (!document) return Result::Refused(error.empty() ? "the document could not be made" : error);
  int32 total = 0;
  for (const auto& s : sections) total += s.pages;
  shell.Out() << "new document " << name << " (" << total << (total == 1 ? " page" : " pages")
              << ")\n";
  return Result::Ok();
}

Result Open(Shell& shell, const ParsedCommand& c) {
  ErrorCode code = kSuccess;
  IDocument* document = model::OpenDocumentFile(shell.GetHost(), Arg(c, 0), true, &code);
  if (!document) return Result::Refused(model::LastFileError(shell.GetHost()));
  shell.Out() << "opened " << DocumentName(document) << "\n";
  return Result::Ok();
}

// Checks from cheap to final: a front document, a usable target, then a question if the file on
// disk changed, and only then the write. Each refusal returns before SaveDocument is called.
Result Save(Shell& shell, const ParsedCommand& c) {
  IDocument* document = nullptr;
  if (Result r = shell.NeedFront(document); !r) return r;
  std::string path = c.args.empty() ? "" : Arg(c, 0);
  // save "" and a bare save both leave path empty, but only the bare form means the document's own
  // file. Without this check the quoted empty name would quietly save there.
  if (!c.args.empty() && path.empty())
    return Result::Refused(
        "save needs a file name: \"\" is empty (save alone saves to its own file)");
  if (path.empty() && document->GetFile().IsEmpty())
    return Result::Refused(DocumentName(document) + " has no file yet: save PATH");
  Host& host = shell.GetHost();
  bool replace = false;
  if (std::optional<host::DiskChange> change = model::FileChangeOnDisk(host, document, path)) {
    QdString question(change->question + ". Replace it with " + DocumentName(document) + "?");
    // The question is put together from finished text and a document's name, so it is marked as
    // not to be translated; the two button texts are treated the same way.
    question.SetTranslatable(kFalse);
    QdString yes("Replace"), no("Cancel");
    yes.SetTranslatable(kFalse);
    no.SetTranslatable(kFalse);
    // Button 1 is Replace, so a queued answer yes agrees and answer no, button 2, refuses. Any
    // result other than 1 leaves the file alone.
    if (CAlert::ModalAlert(question, yes, no, QdString(), 2, 2) != 1)
      return Result::Refused("not saved: " + change->brief + "; save PATH keeps both");
    replace = true;
  }
  // replace is true only if the user has just agreed, so SaveDocument can tell a confirmed
  // overwrite from an ordinary save.
  if (model::SaveDocument(host, document, path, replace) != kSuccess)
    return Result::Refused(model::LastFileError(host));
  shell.Out() << "saved " << DocumentName(document) << " to " << document->GetFile().GetPath()
              << "\n";
  return Result::Ok();
}

Result Close(Shell& shell, const ParsedCommand&) {
  IDocument* document = nullptr;
  if (Result r = shell.NeedFront(document); !r) return r;
  // Taken before closing, because both messages below need the name and the document may no longer
  // exist by then.
  std::string name = DocumentName(document);
  if (model::CloseDocument(shell.GetHost(), document) != kSuccess)
    return Result::Refused(name + " could not be closed");
  shell.Out() << "closed " << name << "\n";
  return Result::Ok();
}

namespace {

// The copies a recover or discard names: N, all, or without a word the only one.
Result ChooseCopies(session::Recovery* recovery, const ParsedCommand& c,
                    std::vector<int>& numbers) {
  // Covers a session without a recovery object as well; Recover and Discard use the pointer
  // unchecked once this function has returned Ok.
  if (!recovery || recovery->Offered().empty())
    return Result::Refused("there are no recovery copies");
  const auto& offered = recovery->Offered();
  if (c.args.empty()) {
    // With several copies a bare command is refused instead of picking one. c.name puts the typed
    // command into the hint, so the same code says recover N or discard N.
    if (offered.size() > 1)
      return Result::Refused("there are " + std::to_string(offered.size()) +
                             " recovery copies: " + c.name + " N or " + c.name + " all");
    numbers.push_back(offered.front().number);
  } else if (Arg(c, 0) == "all") {
    // Collects numbers, not references to the copies, so the caller can work through them even if
    // the offered list shrinks as it goes.
    for (const session::RecoveryCopy& copy : offered) numbers.push_back(copy.number);
  } else {
    std::optional<int32> number = ToInt(Arg(c, 0));
    if (!number || !recovery->FindOffered(*number))
      return Result::Refused("no recovery copy " + Arg(c, 0) + " (the copies left are " + [&] {
        std::string list;
        for (const auto& copy : offered)
          list += (list.empty() ? "" : ", ") + std::to_string(copy.number);
        return list;
      }() + ", or all)");
    numbers.push_back(*number);
  }
  return Result::Ok();
}

}  // namespace

// Stops at the first copy that fails. With all, the copies recovered before it stay open and the
// ones after it are not tried.
Result Recover(Shell& shell, const ParsedCommand& c) {
  session::Recovery* recovery = shell.GetSession().GetRecovery();
  std::vector<int> numbers;
  if (Result r = ChooseCopies(recovery, c, numbers); !r) return r;
  for (int number : numbers) {
    // Described before the call, since a recovered copy may no longer be on offer afterwards.
    const std::string described = recovery->FindOffered(number)->Describe();
    // An empty string is success here; any other text is the reason for the failure.
    if (std::string problem = recovery->Recover(number); !problem.empty())
      return Result::Refused("recovery copy " + std::to_string(number) +
                             " not recovered: " + problem);
    shell.Out() << "recovered " << described << "\n";
  }
  return Result::Ok();
}

// Follows the same steps as Recover, including the stop at the first failure: copies already
// discarded stay discarded.
Result Discard(Shell& shell, const ParsedCommand& c) {
  session::Recovery* recovery = shell.GetSession().GetRecovery();
  std::vector<int> numbers;
  if (Result r = ChooseCopies(recovery, c, numbers); !r) return r;
  for (int number : numbers) {
    const std::string described = recovery->FindOffered(number)->Describe();
    if (std::string problem = recovery->Discard(number); !problem.empty())
      return Result::Refused(problem);
    shell.Out() << "discarded " << described << "\n";
  }
  return Result::Ok();
}

Result Front(Shell& shell, const ParsedCommand& c) {
  std::vector<IDocument*> documents = model::Documents(shell.GetHost());
  IDocument* found = nullptr;
  const Word& which = c.args[0];
  // Unquoted digits are a position, so front 2 means the third document; front "2" looks for a
  // document named 2.
  auto index = which.quoted ? std::nullopt : ToInt(which.text);
  if (index) {
    // The test for a negative value has to come before the cast to size_t, which would turn -1
    // into a huge index. With three documents open, 0 to 2 are accepted.
    if (*index < 0 || *index >= static_cast<int32>(documents.size()))
      return Result::Refused("no document #" + which.text + ": " +
                             std::to_string(documents.size()) + " open");
    found = documents[static_cast<size_t>(*index)];
  }
  // Testing found first does two jobs: a document picked by position is kept, and of several with
  // the same name the first in the list wins. The document's name and its file name both count.
  for (IDocument* document : documents)
    if (!found &&
        (DocumentName(document) == which.text || document->GetFile().GetFileName() == which.text))
      found = document;
  if (!found) return Result::Refused("no open document is named " + which.text);
  model::MakeFront(shell.GetHost(), found);
  shell.Out() << "front: " << DocumentName(found) << "\n";
  return Result::Ok();
}

Result Pages(Shell& shell, const ParsedCommand&) {
  IDocument* document = nullptr;
  if (Result r = shell.NeedFront(document); !r) return r;
  Host& host = shell.GetHost();
  // A page at a time, marked by position: a document may hold a million pages.
  const int32 count = model::PageCount(host, document);
  // One flag per page lets the printing loop look up each page directly instead of searching the
  // selection every time.
  std::vector<bool> on(static_cast<size_t>(count));
  UIDList selected = model::SelectedPages(host, document);
  // A selected item without a position in this document gives a negative index and is skipped, as
  // it would otherwise write outside the flags.
  for (UID uid : selected.UIDs())
    if (int32 at = model::PageIndex(host, document, uid); at >= 0)
      on[static_cast<size_t>(at)] = true;
  for (int32 i = 0; i < count; ++i) {
    host::PageInfo page = model::PageAt(host, document, i);
    shell.Out() << (on[static_cast<size_t>(i)] ? "* " : "  ")
                << host::Excerpt(page.label, kShownNameBytes) << "\t"
                << (page.style ? host::Excerpt(*page.style, kShownNameBytes)
                               : std::string("(none)"))
                << "\n";
  }
  return Result::Ok();
}

Result SelectPages(Shell& shell, const ParsedCommand& c) {
  IDocument* document = nullptr;
  if (Result r = shell.NeedFront(document); !r) return r;
  // Only the unquoted word clears the selection, done by selecting an empty list; a quoted "none"
  // is handed on as range text.
  if (!c.args[0].quoted && Arg(c, 0) == "none") {
    model::SelectPages(shell.GetHost(), document, UIDList(document->GetDocDataBase()));
    return Result::Ok();
  }
  std::string error;
  // The model's own message is preferred; the general one steps in when it left error empty.
  if (!model::SelectPageRange(shell.GetHost(), document, Arg(c, 0), error))
    return Result::Refused(error.empty() ? "not a page range: " + Arg(c, 0) : error);
  return Result::Ok();
}

}  // namespace kestrum::shell::commands
