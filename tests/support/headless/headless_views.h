#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

// In-memory views for the tests: they keep what the controller told them and let a test play the
// user (select rows, switch tabs, type text).
namespace billable {

class HeadlessWindow : public Window {
public:
    explicit HeadlessWindow(std::string name = {}) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

class HeadlessTableView : public TableView {
public:
    // Asked on every reloadData, as a real table asks its data source for the row count.
    using ReloadHandler = std::function<int(HeadlessTableView&)>;

    explicit HeadlessTableView(std::string name = {}) : name_(std::move(name)) {}

    void reloadData() override;
    int selectedRow() const override;
    IndexSet selectedRowIndexes() const override { return selection_; }
    void selectRowIndexes(const IndexSet& rows, bool extendSelection) override;
    void scrollRowToVisible(int row) override { scrolledRows_.push_back(row); }
    void focusCell(int row, const std::string& columnIdentifier, CellFocus focus) override {
        focusedCells_.push_back({row, columnIdentifier, focus});
    }
    void setDataCell(const std::string& columnIdentifier, ButtonCellPtr cell) override;
    ButtonCellPtr dataCell(const std::string& columnIdentifier) const override;

    // The user's side.
    void selectRow(int row) { selectRowIndexes({row}, false); }
    void deselectAll() { selection_.clear(); }
    void setReloadHandler(ReloadHandler handler) { onReload_ = std::move(handler); }

    // What happened to the table.
    const std::string& name() const { return name_; }
    int reloadCount() const { return reloadCount_; }
    // Row count answered at the last reload, -1 before the first one or without a handler.
    int lastRowCount() const { return lastRowCount_; }
    const std::vector<int>& scrolledRows() const { return scrolledRows_; }
    struct FocusedCell {
        int row;
        std::string column;
        CellFocus focus;
        bool operator==(const FocusedCell&) const = default;
    };
    // Every focusCell asked for, in order.
    const std::vector<FocusedCell>& focusedCells() const { return focusedCells_; }
    // Every cell that replaced a different one, in order: (column, cell).
    const std::vector<std::pair<std::string, ButtonCellPtr>>& dataCellHistory() const {
        return dataCellHistory_;
    }

private:
    std::string name_;
    IndexSet selection_;
    int lastSelected_ = -1;
    int reloadCount_ = 0;
    int lastRowCount_ = -1;
    ReloadHandler onReload_;
    std::vector<int> scrolledRows_;
    std::vector<FocusedCell> focusedCells_;
    std::map<std::string, ButtonCellPtr, std::less<>> cells_;
    std::vector<std::pair<std::string, ButtonCellPtr>> dataCellHistory_;
};

class HeadlessTabView : public TabView {
public:
    // Told after the selected tab changed, like the tab view's delegate.
    using Delegate = std::function<void(TabView&, int index)>;

    explicit HeadlessTabView(int tabCount = 5) : tabCount_(tabCount) {}

    int selectedIndex() const override { return selected_; }
    // Selecting the tab already in front changes nothing and tells nobody; an index outside the
    // tabs is ignored.
    void selectTabViewItem(int index) override;
    Window& window() override { return window_; }

    void setDelegate(Delegate delegate) { delegate_ = std::move(delegate); }
    // Puts a tab in front without telling the delegate (for setting up a test).
    void forceSelectedIndex(int index) { selected_ = index; }

private:
    int tabCount_;
    int selected_ = 0;
    HeadlessWindow window_{"main window"};
    Delegate delegate_;
};

class HeadlessTextView : public TextView {
public:
    void setString(const std::string& text) override { text_ = text; }
    std::string string() const override { return text_; }

private:
    std::string text_;
};

class HeadlessTextField : public TextField {
public:
    void setStringValue(const std::string& text) override { text_ = text; }
    std::string stringValue() const override { return text_; }

private:
    std::string text_;
};

class HeadlessImageView : public ImageView {
public:
    void setImageFromFile(const std::string& path) override { shownPaths_.push_back(path); }
    const std::vector<std::string>& shownPaths() const { return shownPaths_; }

private:
    std::vector<std::string> shownPaths_;
};

class HeadlessButton : public Button {
public:
    void setTitle(const std::string& title) override { title_ = title; }
    int state() const override { return state_; }
    void setState(int state) override { state_ = state; }
    const std::string& title() const { return title_; }

private:
    std::string title_;
    int state_ = 0;
};

// Two radio buttons of one group: turning one on turns the other off, as the window's do.
class HeadlessRadioPair {
public:
    HeadlessRadioPair() : first(*this), second(*this) {}
    class Radio : public Button {
    public:
        explicit Radio(HeadlessRadioPair& pair) : pair_(pair) {}
        void setTitle(const std::string&) override {}
        int state() const override { return state_; }
        void setState(int state) override;

    private:
        friend class HeadlessRadioPair;
        HeadlessRadioPair& pair_;
        int state_ = 0;
    };
    Radio first, second;
};

inline void HeadlessRadioPair::Radio::setState(int state) {
    // As in a group of radio buttons, the one that is on cannot be turned off by itself.
    if (state == 1) {
        pair_.first.state_ = 0;
        pair_.second.state_ = 0;
        state_ = 1;
    }
}

class HeadlessTabLabels : public TabLabels {
public:
    void setLabel(int index, const std::string& label) override { labels_[index] = label; }
    const std::map<int, std::string>& labels() const { return labels_; }

private:
    std::map<int, std::string> labels_;
};

class HeadlessView : public View {};

}  // namespace billable
