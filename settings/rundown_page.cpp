#include "settings/rundown_page.h"

#include <algorithm>
#include <numeric>

namespace vantrel {

namespace {

// UTF-8 marks of the list's first column.
const std::string kOnAirMark = reinterpret_cast<const char*>(u8"播出");
const std::string kNextMark = reinterpret_cast<const char*>(u8"下一");

// The first of `items` equal to `wanted`.
std::optional<std::size_t> FirstEqual(const rundown::Rundown& items,
                                      const std::optional<rundown::Item>& wanted) {
  if (!wanted) return std::nullopt;
  for (std::size_t i = 0; i < items.items.size(); ++i) {
    if (items.items[i] == *wanted) return i;
  }
  return std::nullopt;
}

std::optional<rundown::Item> ItemAt(const rundown::Rundown& rundown,
                                    std::optional<std::size_t> index) {
  if (!index || *index >= rundown.items.size()) return std::nullopt;
  return rundown.items[*index];
}

}  // namespace

void RundownPage::Show(const rundown::Rundown& rundown, std::optional<std::size_t> onAir,
                       std::optional<std::size_t> next, std::string status) {
  if (!Changed()) {
    items_ = rundown;
    edited_ = false;
  }
  shown_ = rundown;
  onAir_ = ItemAt(rundown, onAir);
  next_ = ItemAt(rundown, next);
  status_ = std::move(status);
}

bool RundownPage::Changed() const { return edited_ && items_ != shown_; }

void RundownPage::Saved() {
  shown_ = items_;
  edited_ = false;
}

std::vector<RundownRow> RundownPage::Rows() const {
  std::vector<std::size_t> order(items_.items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return items_.items[a].startSecond < items_.items[b].startSecond;
  });
  const std::optional<std::size_t> onAir = FirstEqual(items_, onAir_);
  std::optional<std::size_t> next = FirstEqual(items_, next_);
  if (next == onAir) next.reset();
  std::vector<RundownRow> rows;
  rows.reserve(order.size());
  for (std::size_t index : order) {
    const rundown::Item& item = items_.items[index];
    RundownRow row;
    row.item = index;
    if (onAir == index) row.mark = kOnAirMark;
    if (next == index) row.mark = kNextMark;
    row.start = rundown::StartText(item);
    row.length = rundown::LengthText(item);
    row.name = item.name;
    row.days = rundown::DaysText(item.days);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::size_t> RundownPage::RowOf(std::size_t item) const {
  const std::vector<RundownRow> rows = Rows();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].item == item) return r;
  }
  return std::nullopt;
}

RundownFields RundownPage::FieldsOf(std::size_t item) const {
  if (item >= items_.items.size()) return {};
  const rundown::Item& it = items_.items[item];
  return {rundown::StartText(it), rundown::LengthText(it), it.name, rundown::DaysText(it.days)};
}

RundownEdit RundownPage::Add(const RundownFields& fields) {
  rundown::ItemOrProblem read =
      rundown::ParseItem(fields.start, fields.length, fields.name, fields.days);
  if (!read.item) return {std::nullopt, read.reason};
  items_.items.push_back(std::move(*read.item));
  edited_ = true;
  return {items_.items.size() - 1, {}};
}

RundownEdit RundownPage::Change(std::optional<std::size_t> item, const RundownFields& fields) {
  if (!item || *item >= items_.items.size()) return {std::nullopt, "请先在列表中选择要修改的节目。"};
  rundown::ItemOrProblem read =
      rundown::ParseItem(fields.start, fields.length, fields.name, fields.days);
  if (!read.item) return {std::nullopt, read.reason};
  items_.items[*item] = std::move(*read.item);
  edited_ = true;
  return {*item, {}};
}

RundownEdit RundownPage::Remove(std::optional<std::size_t> item) {
  if (!item || *item >= items_.items.size()) return {std::nullopt, "请先在列表中选择要删除的节目。"};
  // The row that takes the removed one's place is left selected.
  const std::vector<RundownRow> before = Rows();
  std::optional<std::size_t> neighbour;
  for (std::size_t r = 0; r < before.size(); ++r) {
    if (before[r].item != *item) continue;
    if (r + 1 < before.size()) {
      neighbour = before[r + 1].item;
    } else if (r > 0) {
      neighbour = before[r - 1].item;
    }
  }
  items_.items.erase(items_.items.begin() + static_cast<std::ptrdiff_t>(*item));
  edited_ = true;
  if (neighbour && *neighbour > *item) --*neighbour;
  return {neighbour, {}};
}

void RundownPage::Import(const rundown::Rundown& imported) {
  items_ = imported;
  edited_ = true;
}

std::string RundownPage::StatusText() const {
  std::string text = status_;
  if (!text.empty()) text += "\r\n";
  text += items_.items.empty() ? std::string("节目单为空")
                               : "共" + std::to_string(items_.items.size()) + "个节目";
  if (Changed()) text += "（已修改，保存后生效）";
  text += "。";
  const std::vector<int> lines = rundown::OverlappingLines(items_);
  if (!lines.empty()) {
    text += "注意：";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) text += "、";
      text += "第" + std::to_string(lines[i]) + "行";
      const std::size_t index = static_cast<std::size_t>(lines[i] - 2);
      if (lines[i] >= 2 && index < items_.items.size()) {
        text += "（" + rundown::StartText(items_.items[index]) + "）";
      }
    }
    text += "与后一节目时间重叠。";
  }
  return text;
}

std::string RundownRefusal(const rundown::Rundown& items, const rundown::LineProblem& problem) {
  std::string text = "节目单第" + std::to_string(problem.line) + "行";
  const std::size_t index = problem.line >= 2 ? static_cast<std::size_t>(problem.line - 2) : 0;
  if (problem.line >= 2 && index < items.items.size()) {
    text += "（" + rundown::StartText(items.items[index]) + "）";
  }
  return text + "：" + problem.reason;
}

std::string ImportReport(std::size_t taken, const std::vector<rundown::LineProblem>& problems,
                         std::size_t shownLines) {
  std::string text = "已导入" + std::to_string(taken) + "个节目。";
  if (problems.empty()) return text;
  text += "\r\n以下" + std::to_string(problems.size()) + "行无法读取，未导入：";
  const std::size_t shown = std::min(problems.size(), shownLines);
  for (std::size_t i = 0; i < shown; ++i) {
    text += "\r\n第" + std::to_string(problems[i].line) + "行：" + problems[i].reason;
  }
  if (problems.size() > shown) {
    text += "\r\n……另有" + std::to_string(problems.size() - shown) + "行";
  }
  return text;
}

}  // namespace vantrel
