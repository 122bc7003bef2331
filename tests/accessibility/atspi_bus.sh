# Sourced by the scripts that drive a program through AT-SPI, inside their own
# session bus. start_atspi_bus starts the accessibility bus and waits until the
# session bus hands out its address, which is what Qt asks for at start; it
# sets $launcher, and fails when the bus does not come up within 10 s.
start_atspi_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  local _
  for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  kill "$launcher" 2>/dev/null || true
  return 1
}
