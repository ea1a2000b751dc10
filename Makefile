# make test: installs what is missing, builds everything and runs every test.
# make run:  builds everything and shows the chat-start context of this folder.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all setup configure build test run sanitize bench clean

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
	@out=$$($(BUILD)/hook/brevano-hook --prova "$(CURDIR)"); \
	if [ -n "$$out" ]; then printf '%s\n' "$$out"; \
	else echo "brevano-hook: no notebook for $(CURDIR) (no BREVANO.md here or above, and no general notebook with entries): nothing to send."; fi

bench: build
	@./bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
