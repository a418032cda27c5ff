#pragma once
// What "NTP校时" sets the PC clock from. A wrong setting does lasting harm, so
// the clock is set only from two answers that check each other:
//   - each with a round trip of at most kMaxSettingDelayNs: the offset of an
//     exchange is sure only to within half its round trip, and a long trip is
//     a congested path whose two ways are seldom alike;
//   - from servers of two operators (NtpOperatorOf) at two addresses: servers
//     of one operator share their upstream clocks and their faults, so one
//     cannot vouch for another, and two names of one address are one server;
//   - whose offsets agree within kAgreementMarginNs plus half of the two round
//     trips, which is what two right clocks measured over those paths can
//     differ by;
// and then from the one of the two with the shorter round trip, the more
// exact. The query goes on down the server list until it has such a pair
// (ConfirmingPair), past answers too slow to set from and past servers of the
// first prompt answer's operator.
//
// Portable: the NTP client collects the answers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "timesync/ntp_offset.h"

namespace vantrel {

// The longest round trip the clock is set from.
inline constexpr std::int64_t kMaxSettingDelayNs = 250 * kNanosPerMilli;
// What two agreeing answers may differ by beyond half their two round trips:
// the servers' own errors and the asymmetry of quiet paths.
inline constexpr std::int64_t kAgreementMarginNs = 100 * kNanosPerMilli;

// The operator of an NTP server named `host` in the server list: for a host
// name its registrable domain, lower case and without a final dot
// (ntp.aliyun.com, ntp1.aliyun.com and time.pool.aliyun.com are all
// aliyun.com; cn.pool.ntp.org is ntp.org; under a country's generic second
// level, as in ntp.ntsc.ac.cn or time.example.com.cn, one label more:
// ntsc.ac.cn); an address written as a literal stands for itself.
std::string NtpOperatorOf(std::string_view host);

// One answer of a query, with the server that gave it.
struct NtpAnswer {
  std::string operator_name;  // whose server it is: NtpOperatorOf its name
  std::string endpoint;       // the address and port it was asked at; empty when not known
  NtpSample sample;
};

// Two answers come from one source when their servers have one operator or
// were asked at one address and port.
bool SameSource(const NtpAnswer& a, const NtpAnswer& b);

// A round trip short enough to set the clock from (at most kMaxSettingDelayNs).
bool PromptEnoughToSet(const NtpSample& sample);

// How far apart two answers' offsets may lie and still agree:
// kAgreementMarginNs plus half the sum of their round trips.
std::int64_t AllowedGapNs(const NtpSample& a, const NtpSample& b);

// The two answers "NTP校时" weighs, by their places in the answers: the first
// answer prompt enough to set from, and the first prompt answer after it from
// another source. Nothing until there are both.
struct NtpAnswerPair {
  std::size_t first = 0;
  std::size_t second = 0;
  friend bool operator==(const NtpAnswerPair&, const NtpAnswerPair&) = default;
};
std::optional<NtpAnswerPair> ConfirmingPair(std::span<const NtpAnswer> answers);

// Whether a query that seeks confirmation still asks a server of
// `operator_name` at `endpoint`, given the answers it has so far: not when
// one of them came from there, nor, once there is a prompt answer, when the
// server is of that answer's source.
bool WorthAsking(std::span<const NtpAnswer> answers, std::string_view operator_name,
                 std::string_view endpoint);

// What the operator is told when "NTP校时" does not set the clock.
inline constexpr char kSyncNoAnswerText[] =
    "没有NTP服务器应答，本机时钟未作改动。请检查网络连接后再试。";
// Followed by the round trip in milliseconds and kSyncTooSlowTail.
inline constexpr char kSyncTooSlowHead[] = "网络往返 ";
inline constexpr char kSyncTooSlowTail[] =
    " 毫秒，超过 250 毫秒，测得的时间不够准确，本机时钟未作改动。请稍后再试。";
inline constexpr char kSyncUnconfirmedText[] =
    "只有一台NTP服务器应答，无法用第二台核对时间，本机时钟未作改动。请稍后再试。";
inline constexpr char kSyncSameOperatorText[] =
    "应答的NTP服务器都属于同一家，无法用另一家的服务器核对时间，本机时钟未作改动。请稍后再试。";
// Followed by the gap between the two servers in seconds, to the millisecond,
// kSyncDisagreeMiddle, the gap they may have, also in seconds, and
// kSyncDisagreeTail.
inline constexpr char kSyncDisagreeHead[] = "两台NTP服务器的时间相差 ";
inline constexpr char kSyncDisagreeMiddle[] = " 秒，超过允许的 ";
inline constexpr char kSyncDisagreeTail[] = " 秒，无法确定哪台准确，本机时钟未作改动。请稍后再试。";
inline constexpr char kSyncRefusedText[] =
    "系统拒绝修改时钟，本机时钟未作改动。请使用“以管理员身份运行”后再试。";

// What "NTP校时" does with the answers of its query, in list order: the
// answer to set the clock from, or why it leaves the clock alone:
//   no answer                                  kSyncNoAnswerText
//   a pair that disagrees                      kSyncDisagree... (gap, allowed)
//   no prompt answer, or none of another source
//     but a slow one                           kSyncTooSlow... (the shortest
//                                              such round trip)
//   one answer only                            kSyncUnconfirmedText
//   several, all of one source                 kSyncSameOperatorText
struct ClockSettingDecision {
  std::optional<NtpSample> set_from;
  std::string refusal;  // empty when set_from is there
};
ClockSettingDecision DecideClockSetting(std::span<const NtpAnswer> answers);

}  // namespace vantrel
