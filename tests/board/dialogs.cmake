# dialog and scaling tests
