#!/usr/bin/env bash
# zodPay in the engine program with the simulated payment app: the page's
# order goes to the system's URL handler, which starts tools/corvane-pay-sim
# (registered in a temporary XDG_DATA_HOME); the simulator checks the
# merchant's signature and returns through the application's address with
# "corvane open URL" to the running engine, twice (the second time a
# replay). The page prints every status it hears. Needs a display and a
# session bus: ctest runs it under xvfb-run and dbus-run-session.
set -euo pipefail
engine="$1"
simulator="$2"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/merchant.key" 2>/dev/null
openssl pkey -in "$work/merchant.key" -pubout -out "$work/merchant.pub"
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/service.key" 2>/dev/null
openssl pkey -in "$work/service.key" -pubout -out "$work/service.pub"
body() { grep -v -- ----- "$1" | tr -d '\n'; }

mkdir -p "$work/widget" "$work/data/applications" "$work/config"
cat >"$work/widget/config.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<widget appId="77001" version="1.0"><name>Pay e2e</name><content src="index.html"/></widget>
XML
cat >"$work/widget/index.html" <<HTML
<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><script>
window.zodOnload = function () {
  zodPay.onStatus = function (code, text) { console.log('PAYSTATUS ' + code + ' ' + text); };
  zodPay.setPayInfo('2088', 'seller@example.com', '$(body "$work/merchant.key")',
                    '$(body "$work/service.pub")', '');
  zodPay.pay('T-1', 'a book', 'one book', '0.01');
};
</script></body></html>
HTML
cat >"$work/return.sh" <<SH
#!/bin/sh
"$engine" open "\$1" --widget "$work/widget" --home "\$PAY_HOME"
"$engine" open "\$1" --widget "$work/widget" --home "\$PAY_HOME"
SH
chmod +x "$work/return.sh"

export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export CORVANE_PAY_SIM_MERCHANT_KEY="$work/merchant.pub" CORVANE_PAY_SIM_SERVICE_KEY="$work/service.key"
export CORVANE_PAY_SIM_RETURN="$work/return.sh"

# Runs one payment with the simulator answering $1; prints what the page heard.
pay() {
  export CORVANE_PAY_SIM_ANSWER="$1" PAY_HOME="$work/home-$1"
  local out="$work/out-$1"
  "$engine" run "$work/widget" --home "$PAY_HOME" --headless --quit-after 30 >"$out" 2>&1 &
  pid=$!
  # Until a final status, then a while for anything that should not come.
  for _ in $(seq 1 200); do
    grep -q 'PAYSTATUS [023]' "$out" && break
    sleep 0.1
  done
  sleep 2
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  grep -o 'PAYSTATUS .*' "$out" | tr '\n' ',' || true
}

failed=0
expect() {
  local answer="$1" wanted="$2" got
  got="$(pay "$answer")"
  if [ "$got" != "$wanted" ]; then
    echo "FAIL: $answer: heard '$got', wanted '$wanted'"
    failed=1
  else
    echo "ok: $answer: $got"
  fi
}

expect none "PAYSTATUS 3 支付插件不完整,"
cat >"$work/data/applications/corvane-pay-sim.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Payment simulator
Exec=$simulator %u
MimeType=x-scheme-handler/corvanepay;
NoDisplay=true
DESKTOP
printf '[Default Applications]\nx-scheme-handler/corvanepay=corvane-pay-sim.desktop\n' \
  >"$work/config/mimeapps.list"
expect success "PAYSTATUS 1 支付中,PAYSTATUS 0 支付成功,"
expect failure "PAYSTATUS 1 支付中,PAYSTATUS 2 订单支付失败,"
expect cancel "PAYSTATUS 1 支付中,PAYSTATUS 2 用户中途取消,"
expect badsign "PAYSTATUS 1 支付中,PAYSTATUS 3 支付成功,"
exit "$failed"
