// Pick list, value entry and the grid.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

uint8_t PickList(int level, int echoCol, int echoRow, int x, int y, uint8_t choice, int count);
std::string EditValue(int x, int y, int maxLength, int kind, std::string_view initial,
                      std::string_view label);
std::string EditAt(int x, int y, int maxLength, int kind, std::string_view initial);
std::string FieldEditor(int x, int y, int maxLength, int kind, std::string_view initial);
void DrawGrid(int x, int y, int headerRows, int rows, bool fresh, int& row);
void GridCursor(int x, int y, int rows, int lastCol, int& row);
void GridStep(int& col, int& row, int rows);

}  // namespace ui
