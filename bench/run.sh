#!/usr/bin/env bash
# Runs every benchmark pair, each case in a process of its own, and prints one table of ratios.
#
#   bench/run.sh                 ours against each peer
#   bench/run.sh -b DIR          also every benchmark of the programs in DIR (an older build's
#                                benchmark programs, copied there) against the same one now
#   options: -r REPS (default 10) -c CORE (default 0) -t MIN_TIME seconds (default 0.3)
#            -p PATTERN only the cases whose name matches
#            -n         no build (the programs are built already)
#
# Builds the programs of the chosen pairs in the release preset first (configuring it when needed).
# Each repetition runs the two sides of a pair one after the other (A B, then B A, alternating),
# pinned to one core with taskset, and takes the ratio of their CPU times pair by pair (wall-clock
# times for benchmarks named ".../real_time", such as the round trips, whose waiting is the point,
# and the times the benchmark measured itself for ".../manual_time" ones, such as the chat's, whose
# prosody shares the core; the round trips' three threads take turns on one core, which measures the
# work, or spread over several with -c 4-7, which also measures how fast an idle core wakes up); the
# table gives the median ratio, its min-max (marked "noisy" when wider than 0.5), the gap of the
# medians in microseconds, and the repetitions. A ratio below 1 means ours is faster. Pairs whose B
# program is "=" run once per repetition and report both sides as the counters ours_us and peer_us
# (the round trip taking turns with its peer in one process).
set -euo pipefail

reps=10
core=0
min_time=0.3
baseline=""
pattern=""
build_first=1
while getopts "r:c:t:b:p:n" opt; do
  case "$opt" in
    r) reps="$OPTARG" ;;
    c) core="$OPTARG" ;;
    t) min_time="$OPTARG" ;;
    b) baseline="$(cd "$OPTARG" && pwd)" ;;
    p) pattern="$OPTARG" ;;
    n) build_first=0 ;;
    *) sed -n '2,9p' "$0"; exit 2 ;;
  esac
done

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
cd "$root"
# A second run applies the whole preset when the first found the folder made by another compiler.
if [[ ! -f "$build/build.ninja" ]] || ! grep -q "^CMAKE_BUILD_TYPE:STRING=Release" "$build/CMakeCache.txt"; then
  cmake --preset release >/dev/null 2>&1 || cmake --preset release >/dev/null
fi

program_path() {
  case "$1" in
    protocol_codec_benchmark) echo "$build/bench/protocol/protocol_codec_benchmark" ;;
    storage_bench) echo "$build/bench/storage/storage_bench" ;;
    archive_bench) echo "$build/bench/foundation/archive_bench" ;;
    transport_roundtrip_bench) echo "$build/bench/transport/transport_roundtrip_bench" ;;
    im_bench) echo "$build/bench/im/im_bench" ;;
    notices_bench) echo "$build/bench/notices/notices_bench" ;;
    ui_table_bench) echo "$build/bench/ui/ui_table_bench" ;;
    news_bench) echo "$build/bench/news/news_bench" ;;
    chat_bench) echo "$build/bench/chat/chat_bench" ;;
    session_list_bench) echo "$build/bench/chat/session_list_bench" ;;
    circle_bench) echo "$build/bench/circle/circle_bench" ;;
    activity_bench) echo "$build/bench/activity/activity_bench" ;;
    homework_bench) echo "$build/bench/homework/homework_bench" ;;
    contacts_bench) echo "$build/bench/contacts/contacts_bench" ;;
  esac
}

# CPU time (wall-clock time for ".../real_time" names) in microseconds of one benchmark, run alone
# in a new process.
cpu_time() {
  local program="$1" name="$2"
  taskset -c "$core" "$program" --benchmark_filter="^${name}\$" --benchmark_min_time="$min_time" \
    --benchmark_format=csv 2>/dev/null |
    awk -F, -v name="\"$name\"" -v column="$([[ "$name" == */real_time || "$name" == */manual_time ]] && echo 3 || echo 4)" '$1 == name {
      t = $column; u = $5
      if (u == "ns") t /= 1000; else if (u == "ms") t *= 1000; else if (u == "s") t *= 1000000
      printf "%.3f\n", t; found = 1 }
      END { if (!found) exit 1 }'
}

# Both sides of a benchmark that times ours and its peer itself: "ours_us peer_us", from one run of
# at least a second, as the first few hundred requests of a process still pay for its warming up.
turn_times() {
  local program="$1" name="$2"
  taskset -c "$core" "$program" --benchmark_filter="^${name}\$" \
    --benchmark_min_time="$(awk -v t="$min_time" 'BEGIN { print (t < 1 ? 1 : t) }')" \
    --benchmark_format=csv 2>/dev/null |
    awk -F, -v name="\"$name\"" '
      $1 == "name" { for (i = 1; i <= NF; i++) column[$i] = i }
      $1 == name { printf "%s %s\n", $column["\"ours_us\""], $column["\"peer_us\""]; found = 1 }
      END { if (!found) exit 1 }'
}

# case | A program | A benchmark | B program | B benchmark
pairs=(
  "codec request|protocol_codec_benchmark|BM_Request_Ours|protocol_codec_benchmark|BM_Request_Stock"
  "codec response|protocol_codec_benchmark|BM_Response_Ours|protocol_codec_benchmark|BM_Response_Stock"
  "codec 1,000-record reply|protocol_codec_benchmark|BM_List1000_Ours|protocol_codec_benchmark|BM_List1000_Stock"
  "store get|storage_bench|BM_StoreGetUserList|storage_bench|BM_LevelDbGetDirect"
  "store put|storage_bench|BM_StorePutUserList|storage_bench|BM_LevelDbPutDirect"
  "store put, encoders alone|storage_bench|BM_RecordsToBytes|storage_bench|BM_DirectBytes"
  "archive bytes to tree|archive_bench|BM_BytesToTree|archive_bench|BM_LibraryParseBytes"
  "round trip / bare easy post|transport_roundtrip_bench|BM_SessionRoundTrip/real_time|transport_roundtrip_bench|BM_BareEasyPost/real_time"
  "round trip / worker-thread post|transport_roundtrip_bench|BM_SessionRoundTrip/real_time|transport_roundtrip_bench|BM_WorkerMultiPost/real_time"
  "round trip, HTTP client alone / worker-thread post|transport_roundtrip_bench|BM_HttpClientRoundTrip/real_time|transport_roundtrip_bench|BM_WorkerMultiPost/real_time"
  "round trip / worker-thread post, taking turns|transport_roundtrip_bench|BM_RoundTripTurns/real_time|=|"
  "chat, 1,000 texts first send to last arrival / bare sender|im_bench|BM_ImClient1000/manual_time|im_bench|BM_BareSender1000/manual_time"
  "chat, median latency of 1,000 texts / bare sender|im_bench|BM_ImClientMedianLatency/manual_time|im_bench|BM_BareSenderMedianLatency/manual_time"
  "table first screen, 10,000 rows / same rows, one widget|ui_table_bench|BM_TableFirstScreen/10000|ui_table_bench|BM_FloorFirstPaint"
  "table first screen, 10,000 rows / empty window|ui_table_bench|BM_TableFirstScreen/10000|ui_table_bench|BM_EmptyWindowFirstPaint"
  "notice list first screen, 1,000 cached / base table|notices_bench|BM_NoticeListFirstScreen|ui_table_bench|BM_TableFirstScreen/10000"
  "notice list scroll step / base table|notices_bench|BM_NoticeListScrollStep/iterations:2000|ui_table_bench|BM_TableScrollStep/iterations:2000"
  "notice list first screen / same notices, one widget|notices_bench|BM_NoticeListFirstScreen|notices_bench|BM_NoticeFloorFirstPaint"
  "notice list scroll step / same notices, one widget|notices_bench|BM_NoticeListScrollStep/iterations:2000|notices_bench|BM_NoticeFloorScrollStep/iterations:2000"
  "notice list of 10,000, first screen / same notices, one widget|notices_bench|BM_NoticeListFirstScreen_10000|notices_bench|BM_NoticeFloorFirstPaint_10000"
  "notice list of 10,000, scroll step / same notices, one widget|notices_bench|BM_NoticeListScrollStep_10000/iterations:2000|notices_bench|BM_NoticeFloorScrollStep_10000/iterations:2000"
  "1,000 notice rows put / 1,000 user records put|notices_bench|BM_NoticeRowsPut|storage_bench|BM_StorePutUserList"
  "1,000 notice rows get / 1,000 user records get|notices_bench|BM_NoticeRowsGet|storage_bench|BM_StoreGetUserList"
  "news list of 500, first height pass / Qt layout alone|news_bench|BM_NewsListHeightPass/0|news_bench|BM_QtLayoutFloor/500"
  "news list of 500, reload height pass / Qt layout alone|news_bench|BM_NewsListHeightPass/1|news_bench|BM_QtLayoutFloor/500"
  "news list of 500, first screen / same articles, one widget|news_bench|BM_NewsListFirstScreen|news_bench|BM_NewsFloorFirstPaint"
  "news list of 500, scroll step / same articles, one widget|news_bench|BM_NewsListScrollStep/iterations:2000|news_bench|BM_NewsFloorScrollStep/iterations:2000"
  "1,000 comments, first height pass / Qt layout alone|news_bench|BM_CommentListHeightPass/0|news_bench|BM_QtLayoutFloor/1000"
  "1,000 comments, reload height pass / Qt layout alone|news_bench|BM_CommentListHeightPass/1|news_bench|BM_QtLayoutFloor/1000"
  "chat of 1,000 stored, open to first painted rows / bare first page|chat_bench|BM_ChatOpen|chat_bench|BM_BareFirstPage"
  "chat of 1,000 stored, 49 pages to the top / bare pages|chat_bench|BM_ChatHistoryToTop|chat_bench|BM_BarePagesToTop"
  "chat scroll step after opening / same rows, one widget|chat_bench|BM_ChatScrollStep/iterations:2000|chat_bench|BM_ChatFloorScrollStep/iterations:2000"
  "conversation list of 1,000 chats, first screen / same rows, one widget|chat_bench|BM_ConversationListFirstScreen|chat_bench|BM_ConversationFloorFirstPaint"
  "conversation list of 1,000 chats, scroll step / same rows, one widget|chat_bench|BM_ConversationListScrollStep/iterations:2000|chat_bench|BM_ConversationFloorScrollStep/iterations:2000"
  "messages tab first screen / same rows, one widget|session_list_bench|BM_MessagesTabFirstScreen|session_list_bench|BM_MessagesFloorFirstPaint"
  "messages tab scroll step / same rows, one widget|session_list_bench|BM_MessagesTabScrollStep/iterations:2000|session_list_bench|BM_MessagesFloorScrollStep/iterations:2000"
  "circle tab first screen, 1,000 laid-out posts / base table|circle_bench|BM_CircleFirstScreen|ui_table_bench|BM_TableFirstScreen/10000"
  "circle tab scroll step / base table|circle_bench|BM_CircleScrollStep/iterations:2000|ui_table_bench|BM_TableScrollStep/iterations:2000"
  "circle tab first screen / same posts, one widget|circle_bench|BM_CircleFirstScreen|circle_bench|BM_CircleFloorFirstPaint"
  "circle tab scroll step / same posts, one widget|circle_bench|BM_CircleScrollStep/iterations:2000|circle_bench|BM_CircleFloorScrollStep/iterations:2000"
  "circle tab first screen, 10,000 posts / same posts, one widget|circle_bench|BM_CircleFirstScreenOf/10000|circle_bench|BM_CircleFloorFirstPaintOf/10000"
  "circle tab scroll step, 10,000 posts / same posts, one widget|circle_bench|BM_CircleScrollStepOf/10000/iterations:2000|circle_bench|BM_CircleFloorScrollStepOf/10000/iterations:2000"
  "activity detail first screen, 1,000 laid-out posts / base table|activity_bench|BM_ActivityFirstScreen|ui_table_bench|BM_TableFirstScreen/10000"
  "activity detail scroll step / base table|activity_bench|BM_ActivityScrollStep/iterations:2000|ui_table_bench|BM_TableScrollStep/iterations:2000"
  "activity detail first screen / same posts, one widget|activity_bench|BM_ActivityFirstScreen|activity_bench|BM_ActivityFloorFirstPaint"
  "activity detail scroll step / same posts, one widget|activity_bench|BM_ActivityScrollStep/iterations:2000|activity_bench|BM_ActivityFloorScrollStep/iterations:2000"
  "homework list first screen, 1,000 cached / base table|homework_bench|BM_HomeworkListFirstScreen|ui_table_bench|BM_TableFirstScreen/10000"
  "homework list scroll step / base table|homework_bench|BM_HomeworkListScrollStep/0/iterations:2000|ui_table_bench|BM_TableScrollStep/iterations:2000"
  "homework list, nine photos each, scroll step / base table|homework_bench|BM_HomeworkListScrollStep/9/iterations:2000|ui_table_bench|BM_TableScrollStep/iterations:2000"
  "review list first screen, 1,000 reviewed / base table|homework_bench|BM_ReviewListFirstScreen|ui_table_bench|BM_TableFirstScreen/10000"
  "review list scroll step / base table|homework_bench|BM_ReviewListScrollStep/iterations:2000|ui_table_bench|BM_TableScrollStep/iterations:2000"
  "homework list first screen / same homework, one widget|homework_bench|BM_HomeworkListFirstScreen|homework_bench|BM_HomeworkFloorFirstPaint"
  "homework list scroll step / same homework, one widget|homework_bench|BM_HomeworkListScrollStep/0/iterations:2000|homework_bench|BM_HomeworkFloorScrollStep/0/iterations:2000"
  "homework list, nine photos each, scroll step / same, one widget|homework_bench|BM_HomeworkListScrollStep/9/iterations:2000|homework_bench|BM_HomeworkFloorScrollStep/9/iterations:2000"
  "homework list of 10,000, first screen / same homework, one widget|homework_bench|BM_HomeworkListFirstScreen_10000|homework_bench|BM_HomeworkFloorFirstPaint_10000"
  "homework list of 10,000, scroll step / same homework, one widget|homework_bench|BM_HomeworkListScrollStep/10000/iterations:2000|homework_bench|BM_HomeworkFloorScrollStep/10000/iterations:2000"
  "review list first screen / same rows, one widget|homework_bench|BM_ReviewListFirstScreen|homework_bench|BM_ReviewFloorFirstPaint"
  "review list scroll step / same rows, one widget|homework_bench|BM_ReviewListScrollStep/iterations:2000|homework_bench|BM_ReviewFloorScrollStep/iterations:2000"
  "person list of 2,000, first screen / same persons, one widget|contacts_bench|BM_PersonListFirstScreen|contacts_bench|BM_PersonFloorFirstPaint"
  "person list of 2,000, scroll step / same persons, one widget|contacts_bench|BM_PersonListScrollStep/iterations:2000|contacts_bench|BM_PersonFloorScrollStep/iterations:2000"
  "paper of 200 marks, layout pass / one painting widget|homework_bench|BM_PaperLayoutPass|homework_bench|BM_PaintedPaperLayoutPass"
  "paper of 200 marks, quarter turn / one painting widget|homework_bench|BM_PaperQuarterTurn|homework_bench|BM_PaintedPaperQuarterTurn"
)

if [[ -n "$baseline" ]]; then
  for program in protocol_codec_benchmark storage_bench archive_bench transport_roundtrip_bench im_bench notices_bench ui_table_bench news_bench chat_bench session_list_bench circle_bench activity_bench homework_bench contacts_bench; do
    [[ -x "$baseline/$program" ]] || continue
    for name in $("$baseline/$program" --benchmark_list_tests=true 2>/dev/null); do
      if "$(program_path "$program")" --benchmark_list_tests=true 2>/dev/null | grep -qx "$name"; then
        pairs+=("now/before $program $name|$program|$name|@$program|$name")
      fi
    done
  done
fi

# Builds only the programs of the pairs that will run.
targets=()
for pair in "${pairs[@]}"; do
  IFS='|' read -r label a_program _ b_program _ <<<"$pair"
  if [[ -n "$pattern" && ! "$label" =~ $pattern ]]; then continue; fi
  targets+=("$a_program")
  [[ "$b_program" == "=" || "$b_program" == @* ]] || targets+=("$b_program")
done
if ((build_first && ${#targets[@]})); then
  cmake --build --preset release --target $(printf '%s\n' "${targets[@]}" | sort -u) >/dev/null
fi

resolve() {
  if [[ "$1" == "=" ]]; then echo "="; return; fi
  if [[ "$1" == @* ]]; then echo "$baseline/${1#@}"; else program_path "$1"; fi
}

echo "core $core, $reps repetitions, $(date -u '+%Y-%m-%d %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-58s %12s %12s %10s %8s %15s %5s\n' "case (A / B)" "A median us" "B median us" "A-B us" "A/B" "min-max" "reps"
for pair in "${pairs[@]}"; do
  IFS='|' read -r label a_program a_name b_program b_name <<<"$pair"
  if [[ -n "$pattern" && ! "$label" =~ $pattern ]]; then continue; fi
  a_path="$(resolve "$a_program")"
  b_path="$(resolve "$b_program")"
  a_times=()
  b_times=()
  for ((i = 0; i < reps; i++)); do
    if [[ "$b_program" == "=" ]]; then
      read -r a b < <(turn_times "$a_path" "$a_name") || { echo "$label: $a_name failed" >&2; continue 2; }
    elif ((i % 2 == 0)); then
      a=$(cpu_time "$a_path" "$a_name") || { echo "$label: $a_name failed" >&2; continue 2; }
      b=$(cpu_time "$b_path" "$b_name") || { echo "$label: $b_name failed" >&2; continue 2; }
    else
      b=$(cpu_time "$b_path" "$b_name") || { echo "$label: $b_name failed" >&2; continue 2; }
      a=$(cpu_time "$a_path" "$a_name") || { echo "$label: $a_name failed" >&2; continue 2; }
    fi
    a_times+=("$a")
    b_times+=("$b")
  done
  paste <(printf '%s\n' "${a_times[@]}") <(printf '%s\n' "${b_times[@]}") |
    awk -v label="$label" '
      function median(v, n,   i, j, t, s) {
        for (i = 1; i <= n; i++) s[i] = v[i]
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
        return n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2
      }
      { n++; a[n] = $1; b[n] = $2; r[n] = $1 / $2
        if (n == 1 || r[n] < lo) lo = r[n]; if (n == 1 || r[n] > hi) hi = r[n] }
      END { printf "%-58s %12.1f %12.1f %10.1f %8.3f %7.3f-%-7.3f %5d%s\n", label, median(a, n), median(b, n),
            median(a, n) - median(b, n), median(r, n), lo, hi, n, (hi - lo > 0.5 ? "  noisy" : "") }'
done
