// The slots of the contract's interfaces and base classes, and of the module's classes built on
// them: a host built to the contract calls each operation by its slot. Under the Itanium C++ ABI
// a pointer to a virtual member function holds 1 plus the byte offset of the function's slot,
// so the slots are read from the compiler itself. A virtual destructor takes two slots (the
// complete and the deleting destructor); where it stands shows as the gap of two before the
// next operation, or, when it comes last, as the slot a class derived from it gets first.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AssignTrapStyelDialogController.h"
#include "AssignTrapStyleDialogObserver.h"
#include "DeleteTrapStyleButtonDragDrop.h"
#include "DeleteTrapStyleButtonObserver.h"
#include "DeleteTrapStyleDialogController.h"
#include "NewTrapStyleButtonDragDrop.h"
#include "NewTrapStyleButtonObserver.h"
#include "PlugIn.h"
#include "TrapStyleDialogController.h"
#include "TrapStyleListBoxObserver.h"
#include "TrapStyleListDEHandler.h"
#include "TrapStyleListDragDropSource.h"
#include "TrapStyleListboxEventHandler.h"
#include "TrapStylePanel.h"
#include "TrapStylePanelMenuComponent.h"
#include "WResourceAccess.h"

namespace {

// The slot of a virtual member function in the table of the object it is called on; -1 for a
// function that is not virtual or lives in the table of another subobject.
template <class Member>
int Slot(Member member) {
  // The two words of such a pointer: the function's address or encoded slot, then the adjustment
  // made to the object pointer before the call. The static_assert below guards the size that the
  // memcpy relies on.
  struct Raw {
    std::uintptr_t ptr;
    std::ptrdiff_t adjustment;
  } raw;
  static_assert(sizeof(Member) == sizeof(Raw), "an Itanium pointer to member function");
  std::memcpy(&raw, &member, sizeof raw);
  // The low bit marks a virtual function, and an adjustment other than zero leads to another
  // subobject, whose table is numbered on its own. No row expects a negative slot, so a -1 always
  // fails its check. With 8-byte pointers, slot 3 lies at byte 24 and is stored as 25, and (25 -
  // 1) / 8 gives 3 again.
  if ((raw.ptr & 1) == 0 || raw.adjustment != 0) return -1;
  return static_cast<int>((raw.ptr - 1) / sizeof(void*));
}

// The first slot a class derived from T gets: T's own slots end before it.
template <class T>
struct After : T {
  // Has to be a new virtual function to get a slot of its own. If T already had a virtual Next()
  // with this signature, this would override it and report that slot instead. T must not be final,
  // but it needs no usable constructor, since no After<T> is ever created.
  virtual void Next() {}
};
template <class T>
int End() {
  // Counts the slots taken and not what is in them, so the rows before it matter too. In CObserver
  // the last named operation is in slot 10, the two destructors take 11 and 12, and Next gets 13.
  // A virtual function added to T, or a destructor that stopped being virtual, would move this
  // number. The destructor of After<T> overrides T's and takes no slot of its own.
  return Slot(&After<T>::Next);
}

// One check: slot is what the compiler laid out, expected is the number the contract fixes. The
// member text only labels a failure, and may be a remark in brackets where the row measures the
// end of the table.
struct Row {
  std::string member;
  int slot;
  int expected;
};

// The rows need not cover the whole table: slots left out are held in place only by the numbers of
// the rows after them.
struct Layout {
  const char* what;
  std::vector<Row> rows;
};

// Uses EXPECT and not ASSERT, so one inserted operation shows up as a run of rows that are all off
// by the same amount, which points to where the shift began. The two traces name the class and the
// member.
void Check(const Layout& layout) {
  SCOPED_TRACE(layout.what);
  for (const Row& row : layout.rows) {
    SCOPED_TRACE(row.member);
    EXPECT_EQ(row.slot, row.expected);
  }
}

// The three of IQdUnknown come first everywhere.
template <class T>
std::vector<Row> Unknown() {
  // An override keeps the slot of the function it overrides, so naming the members through T gives
  // the base's numbers as long as the signatures agree. A function in T that only shares the name
  // would hide the inherited one and be measured in its place, at a later slot or as -1.
  return {{"QueryInterface", Slot(&T::QueryInterface), 0},
          {"AddRef", Slot(&T::AddRef), 1},
          {"Release", Slot(&T::Release), 2}};
}
// Both lists come in by value: the first is extended and returned, so the callers' rows stay as
// they were.
std::vector<Row> With(std::vector<Row> first, std::vector<Row> then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// Observers: the destructor after LazyUpdate.
template <class T>
Layout Observer(const char* what, std::vector<Row> own) {
  // Fixes slots 3 to 10 for any observer; own carries what differs from class to class. Those rows
  // start at 13, because the destructor pair fills 11 and 12.
  return {what, With(With(Unknown<T>(), {{"Update", Slot(&T::Update), 3},
                                         {"AutoAttach", Slot(&T::AutoAttach), 4},
                                         {"AutoDetach", Slot(&T::AutoDetach), 5},
                                         {"SetAttachIID", Slot(&T::SetAttachIID), 6},
                                         {"GetAttachIID", Slot(&T::GetAttachIID), 7},
                                         {"SetEnabled", Slot(&T::SetEnabled), 8},
                                         {"IsEnabled", Slot(&T::IsEnabled), 9},
                                         {"LazyUpdate", Slot(&T::LazyUpdate), 10}}),
                     std::move(own))};
}

// Dialog controllers: the destructor first after IQdUnknown's, then the three hooks.
template <class T>
Layout Controller(const char* what) {
  // The destructor has no row of its own. It shows as the jump from Release in slot 2 to
  // InitializeDialogFields in slot 5, which leaves 3 and 4 for the pair; moving it to the end of
  // the class would pull all five of these rows down by two.
  return {what, With(Unknown<T>(), {{"InitializeDialogFields", Slot(&T::InitializeDialogFields), 5},
                                    {"ValidateDialogFields", Slot(&T::ValidateDialogFields), 6},
                                    {"ApplyDialogFields", Slot(&T::ApplyDialogFields), 7},
                                    {"ResetDialogFields", Slot(&T::ResetDialogFields), 8},
                                    {"CancelDialog", Slot(&T::CancelDialog), 9}})};
}

// Drop targets: the destructor after the host's entries, the two overridden operations first.
template <class T>
Layout Target(const char* what) {
  // DoDragLeave in slot 9 and an end at 12 leave 10 and 11 for the destructor pair. The end row
  // also shows that T adds no virtual function of its own.
  return {what, With(Unknown<T>(),
                     {{"CouldAcceptTypes", Slot(&T::CouldAcceptTypes), 3},
                      {"ProcessDragDropCommand", Slot(&T::ProcessDragDropCommand), 4},
                      {"HandleCouldAcceptTypes", Slot(&T::HandleCouldAcceptTypes), 5},
                      {"HandleProcessDragDropCommand", Slot(&T::HandleProcessDragDropCommand), 6},
                      {"DoDragEnter", Slot(&T::DoDragEnter), 7},
                      {"DoDragWithin", Slot(&T::DoDragWithin), 8},
                      {"DoDragLeave", Slot(&T::DoDragLeave), 9},
                      {"(the destructor, then)", End<T>(), 12}})};
}

// Where a class adds nothing, the row for the end of its table must read 13.
// TrapStyleListBoxObserver and AssignTrapStyleDialogObserver add virtual functions, so there the
// first added one must land in 13, which proves the same gap after LazyUpdate. A new virtual
// function in one of the others would raise its end to 14 and fail here.
TEST(ContractLayoutTest, ObserversHaveTheirDestructorAfterLazyUpdate) {
  const Layout layouts[] = {
      Observer<CObserver>("CObserver", {{"(the destructor, then)", End<CObserver>(), 13}}),
      Observer<TrapStyleListBoxObserver>(
          "TrapStyleListBoxObserver",
          {{"RebuildList", Slot(&TrapStyleListBoxObserver::RebuildList), 13}}),
      Observer<NewTrapStyleButtonObserver>(
          "NewTrapStyleButtonObserver",
          {{"(the destructor, then)", End<NewTrapStyleButtonObserver>(), 13}}),
      Observer<DeleteTrapStyleButtonObserver>(
          "DeleteTrapStyleButtonObserver",
          {{"(the destructor, then)", End<DeleteTrapStyleButtonObserver>(), 13}}),
      Observer<AssignTrapStyleDialogObserver>(
          "AssignTrapStyleDialogObserver",
          {{"CloseDialog", Slot(&AssignTrapStyleDialogObserver::CloseDialog), 13},
           {"FireOffEndDialogCmd", Slot(&AssignTrapStyleDialogObserver::FireOffEndDialogCmd), 14}}),
  };
  for (const Layout& layout : layouts) Check(layout);
}

// The interface goes through the same rows as the three classes built on it, so a failure in all
// four points to the interface, and a failure in one to that class.
TEST(ContractLayoutTest, DialogControllersHaveTheirDestructorFirst) {
  const Layout layouts[] = {
      Controller<IDialogController>("IDialogController"),
      Controller<TrapStyleDialogController>("TrapStyleDialogController"),
      Controller<DeleteTrapStyleDialogController>("DeleteTrapStyleDialogController"),
      Controller<AssignTrapStyelDialogController>("AssignTrapStyelDialogController"),
  };
  for (const Layout& layout : layouts) Check(layout);
}

TEST(ContractLayoutTest, ThePanelViewHasItsDestructorBetweenDoAutoDetachAndReadWrite) {
  using T = TrapStylePanel;
  // Slots 4 to 18 have no rows, but AdaptToChildsGeometry at 19 fixes how many there are. The
  // destructor pair fills 24 and 25, between DoAutoDetach and ReadWrite. As it does not come last
  // here, the end at 27 means only that nothing follows ReadWrite.
  Check({"TrapStylePanel",
         With(Unknown<T>(), {{"IsVisible", Slot(&T::IsVisible), 3},
                             {"AdaptToChildsGeometry", Slot(&T::AdaptToChildsGeometry), 19},
                             {"ConstrainProposedSize", Slot(&T::ConstrainProposedSize), 20},
                             {"GetDrawRegion", Slot(&T::GetDrawRegion), 21},
                             {"DoAutoAttach", Slot(&T::DoAutoAttach), 22},
                             {"DoAutoDetach", Slot(&T::DoAutoDetach), 23},
                             {"ReadWrite", Slot(&T::ReadWrite), 26},
                             {"(nothing after ReadWrite)", End<T>(), 27}})});
}

TEST(ContractLayoutTest, TheListHandlerDoubleClicksBetweenTheButtonUpsAndTheTripleClick) {
  using T = TrapStyleListboxEventHandler;
  // Slots 4 to 6 and 12 have no rows; a change in their number would still shift the rows after
  // them. MouseWheel in 13 and an end at 16 leave 14 and 15 for the destructor pair.
  Check({"TrapStyleListboxEventHandler",
         With(Unknown<T>(), {{"MouseMove", Slot(&T::MouseMove), 3},
                             {"LButtonUp", Slot(&T::LButtonUp), 7},
                             {"RButtonUp", Slot(&T::RButtonUp), 8},
                             {"MButtonUp", Slot(&T::MButtonUp), 9},
                             {"ButtonDblClk", Slot(&T::ButtonDblClk), 10},
                             {"ButtonTrplClk", Slot(&T::ButtonTrplClk), 11},
                             {"MouseWheel", Slot(&T::MouseWheel), 13},
                             {"(the destructor, then)", End<T>(), 16}})});
}

// Internalize is overloaded, so its bare address is ambiguous; the two pointer types select the
// version to measure. Slots follow the order of declaration, so swapping the two declarations
// would exchange 13 and 14, and a caller going by slot would reach the wrong one with the wrong
// arguments.
TEST(ContractLayoutTest, ActionsDragSourcesAndHandlersHaveTheirDestructorLast) {
  using Menu = TrapStylePanelMenuComponent;
  using Source = TrapStyleListDragDropSource;
  using Handler = TrapStyleListDEHandler;
  using Internalize3 = ErrorCode (Handler::*)(IQdDataObject*, uint16, IQdStream*);
  using Internalize1 = ErrorCode (Handler::*)(IQdDataObject*);
  // In each table the end lies three past the last named operation, one step for that operation
  // and two for the destructor pair: 4 and 7 for the menu component, 8 and 11 for the drag source,
  // 14 and 17 for the handler.
  const Layout layouts[] = {
      {"TrapStylePanelMenuComponent",
       With(Unknown<Menu>(), {{"UpdateActionStates", Slot(&Menu::UpdateActionStates), 3},
                              {"DoAction", Slot(&Menu::DoAction), 4},
                              {"(the destructor, then)", End<Menu>(), 7}})},
      {"TrapStyleListDragDropSource",
       With(Unknown<Source>(),
            {{"WillDrag", Slot(&Source::WillDrag), 3},
             {"GetDragCursor", Slot(&Source::GetDragCursor), 4},
             {"DoMakeDragOutlineRegion", Slot(&Source::DoMakeDragOutlineRegion), 5},
             {"AddDragContent", Slot(&Source::AddDragContent), 6},
             {"ProcessDragDropCommand", Slot(&Source::ProcessDragDropCommand), 7},
             {"GetSourceDataBase", Slot(&Source::GetSourceDataBase), 8},
             {"(the destructor, then)", End<Source>(), 11}})},
      {"TrapStyleListDEHandler",
       With(
           Unknown<Handler>(),
           {{"CreateScrapStorage", Slot(&Handler::CreateScrapStorage), 3},
            {"Clear", Slot(&Handler::Clear), 4},
            {"IsEmpty", Slot(&Handler::IsEmpty), 5},
            {"GetFlavor", Slot(&Handler::GetFlavor), 6},
            {"CanInternalizeData", Slot(&Handler::CanInternalizeData), 7},
            {"CanConvertExternalFlavor", Slot(&Handler::CanConvertExternalFlavor), 8},
            {"AddInternalizeableFlavorsToList", Slot(&Handler::AddInternalizeableFlavorsToList), 9},
            {"AddExternalizeableFlavorsToList", Slot(&Handler::AddExternalizeableFlavorsToList),
             10},
            {"ExternalizePromises", Slot(&Handler::ExternalizePromises), 11},
            {"Externalize", Slot(&Handler::Externalize), 12},
            {"Internalize (item, flavor, stream)",
             Slot(static_cast<Internalize3>(&Handler::Internalize)), 13},
            {"Internalize (item)", Slot(static_cast<Internalize1>(&Handler::Internalize)), 14},
            {"(the destructor, then)", End<Handler>(), 17}})},
      Target<NewTrapStyleButtonDragDrop>("NewTrapStyleButtonDragDrop"),
      Target<DeleteTrapStyleButtonDragDrop>("DeleteTrapStyleButtonDragDrop"),
  };
  for (const Layout& layout : layouts) Check(layout);
}

TEST(ContractLayoutTest, ThePlugInEndsWithItsDestructorAndResourceAccessBeginsWithIt) {
  // PlugIn has no rows from Unknown: its own operations start at slot 0, and the destructor pair
  // takes 9 and 10. In WResourceAccess the pair comes first, in 0 and 1, which puts
  // GetResourceFile in 2 and the end at 3.
  const Layout layouts[] = {
      {"PlugIn",
       {{"IsCompatibleWithHost", Slot(&PlugIn::IsCompatibleWithHost), 0},
        {"CanUnload", Slot(&PlugIn::CanUnload), 1},
        {"NeedsEarlyLoad", Slot(&PlugIn::NeedsEarlyLoad), 2},
        {"HasResources", Slot(&PlugIn::HasResources), 3},
        {"HostWillUnload", Slot(&PlugIn::HostWillUnload), 4},
        {"GetPlugInID", Slot(&PlugIn::GetPlugInID), 5},
        {"SetPlugInID", Slot(&PlugIn::SetPlugInID), 6},
        {"GetPlugInFile", Slot(&PlugIn::GetPlugInFile), 7},
        {"RegisterImplementations", Slot(&PlugIn::RegisterImplementations), 8},
        {"(the destructor, then)", End<PlugIn>(), 11}}},
      {"WResourceAccess",
       {{"GetResourceFile", Slot(&WResourceAccess::GetResourceFile), 2},
        {"(nothing after it)", End<WResourceAccess>(), 3}}},
  };
  for (const Layout& layout : layouts) Check(layout);
}

}  // namespace
