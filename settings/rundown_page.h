#pragma once
// The "节目单" page of the settings window: the items as the page holds them,
// the rows of its list sorted by start with the programme on air and the next
// one marked, what the buttons do to the items, and the texts the page shows.
// Portable; the window (settings_window.cpp) only shows what this decides.
//
// Row and field texts are UTF-8 (names are); messages and the status line are
// the program's own texts, GBK.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rundown/rundown.h"

namespace vantrel {

// The four fields that edit one item, as typed (UTF-8).
struct RundownFields {
  std::string start, length, name, days;
  friend bool operator==(const RundownFields&, const RundownFields&) = default;
};

// One row of the list. Texts UTF-8.
struct RundownRow {
  std::size_t item = 0;  // index into RundownPage::Items().items
  std::string mark;      // "播出" on air, "下一" next, else empty
  std::string start, length, name, days;
  friend bool operator==(const RundownRow&, const RundownRow&) = default;
};

// What a button did: the item it left selected, or why it did nothing (GBK).
struct RundownEdit {
  std::optional<std::size_t> item;
  std::string reason;
};

class RundownPage {
 public:
  // The rundown as its owner holds it, the items on air and next (indexes into
  // it) and why the file is not (fully) in use (GBK). While the operator has
  // not changed the page, it shows this rundown; otherwise it keeps the
  // operator's items and marks the items equal to the ones on air and next.
  void Show(const rundown::Rundown& rundown, std::optional<std::size_t> onAir,
            std::optional<std::size_t> next, std::string status);

  // The items as the page holds them, in the order they will be written: the
  // owner's in its order, added ones at the end.
  const rundown::Rundown& Items() const { return items_; }
  // The operator has changed the items since they were last shown or saved.
  bool Changed() const;
  // "保存" took the page's items: they are what the owner holds now.
  void Saved();

  // The list: sorted by start, items starting at the same time in the order
  // of the items.
  std::vector<RundownRow> Rows() const;
  // The row that shows item `item`; nothing when there is none.
  std::optional<std::size_t> RowOf(std::size_t item) const;
  // The fields filled from an item.
  RundownFields FieldsOf(std::size_t item) const;

  // "添加": a new item from the fields.
  RundownEdit Add(const RundownFields& fields);
  // "修改": item `item` (none selected: refused) becomes what the fields say.
  RundownEdit Change(std::optional<std::size_t> item, const RundownFields& fields);
  // "删除": item `item` goes; the item shown in the row after it (or before,
  // for the last row) is left selected.
  RundownEdit Remove(std::optional<std::size_t> item);
  // "导入": the items read from a file replace the page's.
  void Import(const rundown::Rundown& imported);

  // The status line: why the file is not (fully) in use, how many items the
  // page holds and whether they are saved, and a warning naming the items
  // that overlap (by line and start).
  std::string StatusText() const;

 private:
  rundown::Rundown shown_;  // the owner's
  rundown::Rundown items_;  // the page's
  bool edited_ = false;
  std::optional<rundown::Item> onAir_, next_;
  std::string status_;
};

// The message that refuses "保存" for a line of the page's items (GBK): the
// line, the item's start and the reason.
std::string RundownRefusal(const rundown::Rundown& items, const rundown::LineProblem& problem);

// What an import read (GBK): how many items were taken, and each line that
// could not be read with its reason (the first `shownLines`, then how many more).
std::string ImportReport(std::size_t taken, const std::vector<rundown::LineProblem>& problems,
                         std::size_t shownLines = 10);

}  // namespace vantrel
