#include "timesync/ntp_setting.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vantrel {
namespace {

// Second-level labels under which a country's registry hands out names
// (ntsc.ac.cn, example.co.uk, example.com.au): one label more belongs to the
// operator.
constexpr std::array<std::string_view, 18> kGenericSecondLevels = {
    "ac",  "co", "com", "edu", "gen", "go",  "gob", "gov", "ltd",
    "mil", "ne", "net", "nic", "or",  "org", "plc", "sch", "biz"};
// China's provinces, also a second level of .cn (example.bj.cn).
constexpr std::array<std::string_view, 34> kChineseProvinces = {
    "ah", "bj", "cq", "fj", "gd", "gs", "gx", "gz", "ha", "hb", "he", "hi",
    "hk", "hl", "hn", "jl", "js", "jx", "ln", "mo", "nm", "nx", "qh", "sc",
    "sd", "sh", "sn", "sx", "tj", "tw", "xj", "xz", "yn", "zj"};

bool Contains(std::span<const std::string_view> words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Four decimal numbers of at most three digits, separated by dots.
bool IsDottedQuad(std::string_view text) {
  int parts = 0;
  std::size_t digits = 0;
  for (char c : text) {
    if (c == '.') {
      if (digits == 0) return false;
      ++parts;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 3) return false;
    } else {
      return false;
    }
  }
  return digits > 0 && parts == 3;
}

std::int64_t Magnitude(std::int64_t value) { return value < 0 ? -value : value; }

// Milliseconds as seconds to the millisecond: 160 is 0.160.
std::string SecondsText(std::int64_t ms) {
  std::string millis = std::to_string(ms % 1000);
  millis.insert(0, 3 - millis.size(), '0');
  return std::to_string(ms / 1000) + "." + millis;
}

std::string TooSlow(std::int64_t delay_ns) {
  // Rounded up: any round trip over the bound reads as more than it.
  const std::int64_t ms = (delay_ns + kNanosPerMilli - 1) / kNanosPerMilli;
  return std::string(kSyncTooSlowHead) + std::to_string(ms) + kSyncTooSlowTail;
}

}  // namespace

std::string NtpOperatorOf(std::string_view host) {
  std::string name;
  for (char c : host) name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (!name.empty() && name.back() == '.') name.pop_back();
  // An IPv6 address, bracketed or not, or an IPv4 one: itself.
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
    return name.substr(1, name.size() - 2);
  }
  if (name.find(':') != std::string::npos || IsDottedQuad(name)) return name;

  std::vector<std::string_view> labels;
  const std::string_view view = name;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = view.find('.', start);
    labels.push_back(view.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (labels.size() <= 2) return name;
  const std::string_view top = labels[labels.size() - 1];
  const std::string_view second = labels[labels.size() - 2];
  const bool registry_level =
      top.size() == 2 && (Contains(kGenericSecondLevels, second) ||
                          (top == "cn" && Contains(kChineseProvinces, second)));
  const std::size_t keep = registry_level ? 3 : 2;
  std::string registrable;
  for (std::size_t i = labels.size() - keep; i < labels.size(); ++i) {
    if (!registrable.empty()) registrable += '.';
    registrable += labels[i];
  }
  return registrable;
}

bool SameSource(const NtpAnswer& a, const NtpAnswer& b) {
  if (!a.endpoint.empty() && a.endpoint == b.endpoint) return true;
  return a.operator_name == b.operator_name;
}

bool PromptEnoughToSet(const NtpSample& sample) { return sample.delay_ns <= kMaxSettingDelayNs; }

std::int64_t AllowedGapNs(const NtpSample& a, const NtpSample& b) {
  // A round trip is never much below zero (IsPossibleExchange).
  const std::int64_t trips =
      std::max<std::int64_t>(a.delay_ns, 0) + std::max<std::int64_t>(b.delay_ns, 0);
  return kAgreementMarginNs + trips / 2;
}

std::optional<NtpAnswerPair> ConfirmingPair(std::span<const NtpAnswer> answers) {
  const auto prompt = [](const NtpAnswer& answer) { return PromptEnoughToSet(answer.sample); };
  const auto first = std::find_if(answers.begin(), answers.end(), prompt);
  if (first == answers.end()) return std::nullopt;
  const auto second = std::find_if(first + 1, answers.end(), [&](const NtpAnswer& answer) {
    return prompt(answer) && !SameSource(*first, answer);
  });
  if (second == answers.end()) return std::nullopt;
  return NtpAnswerPair{static_cast<std::size_t>(first - answers.begin()),
                       static_cast<std::size_t>(second - answers.begin())};
}

bool WorthAsking(std::span<const NtpAnswer> answers, std::string_view operator_name,
                 std::string_view endpoint) {
  const NtpAnswer candidate{std::string(operator_name), std::string(endpoint), {}};
  for (const NtpAnswer& answer : answers) {
    if (!endpoint.empty() && answer.endpoint == endpoint) return false;
  }
  const auto first = std::find_if(answers.begin(), answers.end(), [](const NtpAnswer& answer) {
    return PromptEnoughToSet(answer.sample);
  });
  return first == answers.end() || !SameSource(*first, candidate);
}

ClockSettingDecision DecideClockSetting(std::span<const NtpAnswer> answers) {
  if (answers.empty()) return {std::nullopt, kSyncNoAnswerText};
  if (const std::optional<NtpAnswerPair> pair = ConfirmingPair(answers)) {
    const NtpSample& a = answers[pair->first].sample;
    const NtpSample& b = answers[pair->second].sample;
    // Each offset lies within 68 years, so the gap fits.
    const std::int64_t gap = Magnitude(a.offset_ns - b.offset_ns);
    const std::int64_t allowed = AllowedGapNs(a, b);
    if (gap <= allowed) return {b.delay_ns < a.delay_ns ? b : a, {}};
    // The gap rounded up and the bound down, so the one reads above the other.
    return {std::nullopt, std::string(kSyncDisagreeHead) +
                              SecondsText((gap + kNanosPerMilli - 1) / kNanosPerMilli) +
                              kSyncDisagreeMiddle + SecondsText(allowed / kNanosPerMilli) +
                              kSyncDisagreeTail};
  }
  const auto first = std::find_if(answers.begin(), answers.end(), [](const NtpAnswer& answer) {
    return PromptEnoughToSet(answer.sample);
  });
  // The shortest round trip of the answers that could have made the pair but
  // for it: all of them without a prompt one, else those of another source.
  std::optional<std::int64_t> shortest_trip;
  for (const NtpAnswer& answer : answers) {
    if (first != answers.end() && SameSource(*first, answer)) continue;
    if (!shortest_trip || answer.sample.delay_ns < *shortest_trip) {
      shortest_trip = answer.sample.delay_ns;
    }
  }
  if (shortest_trip) return {std::nullopt, TooSlow(*shortest_trip)};
  if (answers.size() == 1) return {std::nullopt, kSyncUnconfirmedText};
  return {std::nullopt, kSyncSameOperatorText};
}

}  // namespace vantrel
