# make test:    installs what is missing, builds everything and runs every test.
# make run:     builds everything and starts the tray application from the build
#               tree; without a graphical session it shows the chat-start
#               context of this folder instead.
# make install: builds and installs into PREFIX (default ~/.local), the programs
#               stripped of their debugging symbols.
BUILD ?= build
CMAKE_FLAGS ?=
PREFIX ?= $(HOME)/.local

.PHONY: all setup configure build test run install sanitize bench clean

all: build

setup:
	@./scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $$(nproc)

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then exec "$(BUILD)/app/brevano"; fi; \
	echo "No graphical session (DISPLAY and WAYLAND_DISPLAY are unset): the tray application needs one; here is what brevano-hook gives for $(CURDIR)."; \
	out=$$($(BUILD)/hook/brevano-hook --prova "$(CURDIR)"); \
	if [ -n "$$out" ]; then printf '%s\n' "$$out"; \
	else echo "brevano-hook: no notebook for $(CURDIR) (no BREVANO.md here or above, and no general notebook with entries): nothing to send."; fi

install: build
	@cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

bench: build
	@./bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
