// Tree-grammar matcher generator.
//
// Reads the grammar files of one program and the operator enumeration of the low-level trees,
// checks them, and writes the matcher: nonterminal numbers and the state record (grammar.h),
// one labeller per operator (label<k>.cpp), the chain-rule closures (closure.cpp), the labelling
// driver, rule decoding, kid lists and rule texts (tables.cpp) and the three action tables
// (actions.cpp, bound through a hand-written bindings header).
//
// Grammar lines:
//   # comment
//   %nonterm name...       nonterminals, numbered in declaration order from 1; the first is the goal
//   %term I_OP             an operator that roots no rule but still gets an (empty) labeller
//   %alias I_NAME I_OP     I_NAME is a second spelling of operator I_OP in this grammar's texts
//   N  lhs: pattern  cost  rule N; the pattern has no blanks; the cost is an integer or a C++
//                          expression over p (the matched node) and pL, pR, pLR, ... (the nodes
//                          under it, by path), written with the helpers of the included headers
//
// Usage: vrc_brg --ops HEADER --out DIR --rules N [--partial] [--split K] [--include H]...
//                --bindings H GRAMMAR...
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kMaxKids = 3;     // the reducer's kid array
// A rule's own cost of 32767 or more means the rule does not apply. Sums over a tree are wider:
// a deep tree's cheapest cover may cost more, and is still a cover.
constexpr int kNoCost = 32767;

struct Op {
  std::string name;
  int code = 0;
  int arity = -1;  // -1 while no pattern or %term has used it
  bool labelled = false;
};

struct Node {
  int op = -1;  // index into s_ops, or -1 for a nonterminal leaf
  int nt = 0;
  std::vector<Node> kids;
};

struct Rule {
  int number = 0;
  std::string text, file;
  int line = 0;
  int lhs = 0;
  Node pat;
  std::string cost;
  bool const_cost = false;
  long cost_value = 0;
  std::vector<int> kid_nts;
  std::vector<std::string> kid_paths;  // "" is the node itself (chain rules)
  int kidlist = 0;
  int position = 0;  // in the decode table of lhs
};

std::vector<Op> s_ops;
std::map<std::string, int> s_op_index;
std::vector<std::string> s_nts = {""};  // 1-based
std::map<std::string, int> s_nt_index;
std::vector<Rule> s_rules;
std::vector<std::string> s_errors;

void error(const std::string &where, const std::string &what) {
  s_errors.push_back(where + ": error: " + what);
}

std::string at(const std::string &file, int line) { return file + ":" + std::to_string(line); }

bool is_ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_ident(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool read_file(const std::string &path, std::string &text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// ---- Operator enumeration ---------------------------------------------------------------------

// The operators are the enumerators I_... of the first enumeration whose first enumerator is an
// I_ name with an explicit value; later enumerators count on from it.
bool read_ops(const std::string &path) {
  std::string raw;
  if (!read_file(path, raw)) {
    error(path, "cannot read the operator header");
    return false;
  }
  std::string text;  // comments removed
  for (size_t i = 0; i < raw.size();) {
    if (raw.compare(i, 2, "//") == 0) {
      while (i < raw.size() && raw[i] != '\n') ++i;
    } else if (raw.compare(i, 2, "/*") == 0) {
      size_t e = raw.find("*/", i + 2);
      i = e == std::string::npos ? raw.size() : e + 2;
    } else {
      text += raw[i++];
    }
  }
  for (size_t pos = text.find("enum"); pos != std::string::npos; pos = text.find("enum", pos + 4)) {
    size_t open = text.find('{', pos), close = text.find('}', pos);
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::string body = text.substr(open + 1, close - open - 1);
    std::vector<std::pair<std::string, std::string>> items;
    std::stringstream ss(body);
    std::string item;
    while (std::getline(ss, item, ',')) {
      auto trim = [](std::string s) {
        size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
      };
      item = trim(item);
      if (item.empty()) continue;
      size_t eq = item.find('=');
      items.emplace_back(trim(item.substr(0, eq)),
                         eq == std::string::npos ? std::string() : trim(item.substr(eq + 1)));
    }
    if (items.empty() || items[0].first.compare(0, 2, "I_") != 0 || items[0].second.empty()) continue;
    int code = 0;
    for (auto &[name, value] : items) {
      if (!value.empty()) {
        char *end = nullptr;
        code = static_cast<int>(std::strtol(value.c_str(), &end, 0));
        if (*end != '\0') {
          error(path, "operator " + name + ": value '" + value + "' is not a number");
          return false;
        }
      }
      if (name.compare(0, 2, "I_") != 0 || s_op_index.count(name)) {
        error(path, "bad or repeated operator name '" + name + "'");
        return false;
      }
      s_op_index[name] = static_cast<int>(s_ops.size());
      s_ops.push_back({name, code++});
    }
    return true;
  }
  error(path, "no enumeration of I_ operators found");
  return false;
}

// ---- Grammar ----------------------------------------------------------------------------------

struct Line {
  std::string file, text;
  int line;
};

class PatternParser {
 public:
  PatternParser(const std::string &s, const std::string &where) : s_(s), where_(where) {}

  bool parse(Node &n) {
    if (!node(n)) return false;
    if (i_ != s_.size()) return fail("unexpected '" + s_.substr(i_) + "' after the pattern");
    return true;
  }

 private:
  const std::string &s_;
  std::string where_;
  size_t i_ = 0;

  bool fail(const std::string &what) {
    error(where_, what);
    return false;
  }

  bool node(Node &n) {
    size_t b = i_;
    if (i_ >= s_.size() || !is_ident_start(s_[i_])) return fail("name expected in the pattern");
    while (i_ < s_.size() && is_ident(s_[i_])) ++i_;
    std::string name = s_.substr(b, i_ - b);
    if (name.compare(0, 2, "I_") == 0) {
      auto it = s_op_index.find(name);
      if (it == s_op_index.end()) return fail("unknown operator " + name);
      n.op = it->second;
      if (i_ < s_.size() && s_[i_] == '(') {
        ++i_;
        for (;;) {
          n.kids.emplace_back();
          if (!node(n.kids.back())) return false;
          if (i_ < s_.size() && s_[i_] == ',') {
            ++i_;
            continue;
          }
          if (i_ < s_.size() && s_[i_] == ')') {
            ++i_;
            break;
          }
          return fail("',' or ')' expected in the pattern");
        }
      }
      Op &op = s_ops[n.op];
      int arity = static_cast<int>(n.kids.size());
      if (arity > 2) return fail(op.name + " has more than two kids");
      if (op.arity >= 0 && op.arity != arity)
        return fail(op.name + " has " + std::to_string(arity) + " kid(s) here but " +
                    std::to_string(op.arity) + " elsewhere");
      op.arity = arity;
      return true;
    }
    auto it = s_nt_index.find(name);
    if (it == s_nt_index.end()) return fail("unknown nonterminal " + name);
    n.nt = it->second;
    return true;
  }
};

void collect_leaves(const Node &n, const std::string &path, Rule &r) {
  if (n.op < 0) {
    r.kid_nts.push_back(n.nt);
    r.kid_paths.push_back(path);
    return;
  }
  for (size_t k = 0; k < n.kids.size(); ++k) collect_leaves(n.kids[k], path + (k == 0 ? "L" : "R"), r);
}

// Every node position of the pattern, for the node names a cost may use.
void collect_positions(const Node &n, const std::string &path, std::set<std::string> &out) {
  out.insert(path);
  for (size_t k = 0; k < n.kids.size(); ++k) collect_positions(n.kids[k], path + (k == 0 ? "L" : "R"), out);
}

// The node names (p, pL, pLR, ...) that a cost expression uses.
std::set<std::string> cost_nodes(const std::string &cost) {
  std::set<std::string> out;
  for (size_t i = 0; i < cost.size();) {
    if (is_ident_start(cost[i]) && (i == 0 || !is_ident(cost[i - 1]))) {
      size_t b = i;
      while (i < cost.size() && is_ident(cost[i])) ++i;
      std::string w = cost.substr(b, i - b);
      if (w[0] == 'p' && w.find_first_not_of("LR", 1) == std::string::npos) out.insert(w.substr(1));
    } else if (cost[i] == '"' || cost[i] == '\'') {
      char q = cost[i++];
      while (i < cost.size() && cost[i] != q) i += cost[i] == '\\' ? 2 : 1;
      ++i;
    } else {
      ++i;
    }
  }
  return out;
}

void read_grammar(const std::vector<std::string> &files, std::vector<Line> &rule_lines) {
  for (const std::string &path : files) {
    std::string text;
    if (!read_file(path, text)) {
      error(path, "cannot read the grammar file");
      continue;
    }
    std::string base = path.substr(path.find_last_of('/') + 1);
    std::stringstream ss(text);
    std::string l;
    for (int n = 1; std::getline(ss, l); ++n) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      size_t b = l.find_first_not_of(" \t");
      if (b == std::string::npos || l[b] == '#') continue;
      if (l[b] != '%') {
        rule_lines.push_back({base, l.substr(b), n});
        continue;
      }
      std::stringstream words(l.substr(b));
      std::string directive, w;
      words >> directive;
      if (directive == "%nonterm") {
        while (words >> w) {
          if (!is_ident_start(w[0]) || w.compare(0, 2, "I_") == 0 ||
              w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") !=
                  std::string::npos)
            error(at(base, n), "bad nonterminal name '" + w + "'");
          else if (s_nt_index.count(w))
            error(at(base, n), "nonterminal " + w + " declared twice");
          else {
            s_nt_index[w] = static_cast<int>(s_nts.size());
            s_nts.push_back(w);
          }
        }
      } else if (directive == "%term") {
        while (words >> w) {
          auto it = s_op_index.find(w);
          if (it == s_op_index.end()) {
            error(at(base, n), "unknown operator " + w);
            continue;
          }
          Op &op = s_ops[it->second];
          if (op.arity > 0) error(at(base, n), w + " is declared a leaf but has kids elsewhere");
          op.arity = 0;
          op.labelled = true;
        }
      } else if (directive == "%alias") {
        std::string spelling, op, extra;
        words >> spelling >> op;
        auto it = s_op_index.find(op);
        if (spelling.compare(0, 2, "I_") != 0 || op.empty() || (words >> extra))
          error(at(base, n), "expected '%alias I_NAME I_OP'");
        else if (s_op_index.count(spelling))
          error(at(base, n), spelling + " already names an operator");
        else if (it == s_op_index.end())
          error(at(base, n), "unknown operator " + op);
        else
          s_op_index[spelling] = it->second;
      } else {
        error(at(base, n), "unknown directive " + directive);
      }
    }
  }
}

void parse_rules(const std::vector<Line> &lines, int max_rule) {
  std::string last_file;
  int last_number = 0;
  std::map<int, std::string> seen;
  for (const Line &ln : lines) {
    std::string where = at(ln.file, ln.line);
    Rule r;
    r.file = ln.file;
    r.line = ln.line;
    std::stringstream ss(ln.text);
    std::string num, lhs, pattern;
    ss >> num >> lhs >> pattern;
    std::getline(ss, r.cost);
    size_t b = r.cost.find_first_not_of(" \t"), e = r.cost.find_last_not_of(" \t");
    r.cost = b == std::string::npos ? "" : r.cost.substr(b, e - b + 1);
    if (num.empty() || num.find_first_not_of("0123456789") != std::string::npos) {
      error(where, "a rule line begins with its number");
      continue;
    }
    r.number = std::atoi(num.c_str());
    if (lhs.size() < 2 || lhs.back() != ':' || pattern.empty() || r.cost.empty()) {
      error(where, "expected 'N  lhs: pattern  cost'");
      continue;
    }
    if (ln.text.find(lhs + " " + pattern) == std::string::npos) {
      error(where, "one blank must follow the colon of the rule text");
      continue;
    }
    r.text = lhs + " " + pattern;
    if (r.number < 1 || r.number > max_rule) {
      error(where, "rule number " + num + " outside 1 to " + std::to_string(max_rule));
      continue;
    }
    if (seen.count(r.number)) {
      error(where, "rule " + num + " is already defined at " + seen[r.number]);
      continue;
    }
    if (r.number <= last_number)
      error(where, "rule " + num + " follows rule " + std::to_string(last_number) +
                       (ln.file == last_file ? "" : " of " + last_file) +
                       ": rules are numbered in ascending order through the files");
    seen[r.number] = where;
    last_number = std::max(last_number, r.number);
    last_file = ln.file;
    lhs.pop_back();
    auto lit = s_nt_index.find(lhs);
    if (lit == s_nt_index.end()) {
      error(where, "unknown nonterminal " + lhs + " on the left");
      continue;
    }
    r.lhs = lit->second;
    if (!PatternParser(pattern, where).parse(r.pat)) continue;
    collect_leaves(r.pat, "", r);
    if (r.kid_nts.size() > static_cast<size_t>(kMaxKids)) {
      error(where, "more than " + std::to_string(kMaxKids) + " nonterminal leaves");
      continue;
    }
    char *end = nullptr;
    long v = std::strtol(r.cost.c_str(), &end, 0);
    r.const_cost = *end == '\0';
    r.cost_value = v;
    bool chain = r.pat.op < 0;
    if (r.const_cost && (v < 0 || v >= kNoCost)) error(where, "cost " + r.cost + " outside 0 to 32766");
    if (chain) {
      if (!r.const_cost) error(where, "a chain rule has a constant cost");
      if (r.pat.nt == r.lhs) error(where, "chain rule from a nonterminal to itself");
    } else if (!r.const_cost) {
      std::set<std::string> pos;
      collect_positions(r.pat, "", pos);
      for (const std::string &n : cost_nodes(r.cost))
        if (!pos.count(n)) error(where, "the cost names p" + n + ", which is no node of the pattern");
    }
    s_rules.push_back(std::move(r));
  }
  std::sort(s_rules.begin(), s_rules.end(), [](const Rule &a, const Rule &b) { return a.number < b.number; });
}

// A cycle of chain rules that costs nothing would let two classes stand for each other for free.
void check_chain_cycles() {
  std::map<int, std::vector<int>> free_edges;  // rhs -> lhs
  for (const Rule &r : s_rules)
    if (r.pat.op < 0 && r.cost_value == 0) free_edges[r.pat.nt].push_back(r.lhs);
  std::vector<int> state(s_nts.size(), 0);  // 0 unseen, 1 on the path, 2 done
  struct Dfs {
    std::map<int, std::vector<int>> &edges;
    std::vector<int> &state;
    bool run(int n) {
      state[n] = 1;
      for (int m : edges[n]) {
        if (state[m] == 1) return true;
        if (state[m] == 0 && run(m)) return true;
      }
      state[n] = 2;
      return false;
    }
  } dfs{free_edges, state};
  for (size_t n = 1; n < s_nts.size(); ++n)
    if (state[n] == 0 && dfs.run(static_cast<int>(n)))
      error("grammar", "chain rules form a cycle of cost 0 through " + s_nts[n]);
}

// ---- Output -----------------------------------------------------------------------------------

std::string path_expr(const std::string &path) {
  std::string e = "p";
  for (char c : path) e += c == 'L' ? "->left" : "->right";
  return e;
}

void inner_tests(const Node &n, const std::string &path, std::vector<std::string> &tests) {
  if (n.op < 0) return;
  if (!path.empty()) tests.push_back(path_expr(path) + "->opcode == " + s_ops[n.op].name);
  for (size_t k = 0; k < n.kids.size(); ++k) inner_tests(n.kids[k], path + (k == 0 ? "L" : "R"), tests);
}

std::string nt_const(int nt) { return "NT_" + s_nts[nt]; }

bool has_closure(int nt) {
  for (const Rule &r : s_rules)
    if (r.pat.op < 0 && r.pat.nt == nt) return true;
  return false;
}

std::string c_string(const std::string &s) {
  std::string o = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') o += '\\';
    o += c;
  }
  return o + "\"";
}

// The store of a sum for a left side: strictly cheaper only, then the closure at once.
void emit_store(std::ostream &o, const std::string &ind, const Rule &r, const std::string &sum,
                const std::vector<bool> &closures) {
  o << ind << "if (" << sum << " < s->cost[" << nt_const(r.lhs) << "]) {\n";
  o << ind << "  s->cost[" << nt_const(r.lhs) << "] = brg_sum(" << sum << ");\n";
  o << ind << "  s->rule." << s_nts[r.lhs] << " = " << r.position << ";\n";
  if (closures[r.lhs]) o << ind << "  _closure_" << s_nts[r.lhs] << "(p, s->cost[" << nt_const(r.lhs) << "]);\n";
  o << ind << "}\n";
}

std::map<std::string, std::string> s_outputs;  // file name -> content

const char *const kBanner = "// Generated by vrc_brg from the grammar files; do not edit.\n";

void emit_header(int max_rule, const std::vector<bool> &closures) {
  std::ostringstream o;
  o << kBanner << "#pragma once\n#include \"selector/brg.h\"\n\n";
  o << "// Nonterminals; the first is the goal.\nenum : int {\n";
  for (size_t n = 1; n < s_nts.size(); ++n) o << "  " << nt_const(static_cast<int>(n)) << " = " << n << ",\n";
  o << "};\n";
  o << "constexpr int BRG_NT_COUNT = " << s_nts.size() - 1 << ";\n";
  o << "constexpr int BRG_RULE_COUNT = " << max_rule << ";\n\n";
  o << "// A state's \"not derivable\"; a sum saturates just below it.\n";
  o << "constexpr int BRG_NO_COST = 0x1fffffff;\n";
  o << "inline long brg_own(long c) { return c < " << kNoCost << " ? c : BRG_NO_COST; }\n";
  o << "inline int brg_sum(long c) { return static_cast<int>(c < BRG_NO_COST - 1 ? c : BRG_NO_COST - 1); }\n\n";
  // Rule fields: unsigned bit fields of 32-bit words, none crossing a word.
  // The costs serve only the labelling, the rules the reduction: apart, the costs of a large tree
  // are given back before its records are made.
  o << "struct brg_state_t {\n  int *cost;  // " << s_nts.size() << " of them, from brg_cost_alloc\n  struct {\n";
  std::vector<int> counts(s_nts.size(), 0);
  for (const Rule &r : s_rules) ++counts[r.lhs];
  for (size_t n = 1; n < s_nts.size(); ++n) {
    int bits = 1;
    while ((1 << bits) <= counts[n]) ++bits;
    o << "    unsigned int " << s_nts[n] << " : " << bits << ";\n";
  }
  o << "  } rule;\n};\n\n";
  for (const Op &op : s_ops)
    if (op.labelled) o << "void _label_" << op.name << "(pcodell_t *p);\n";
  o << "\n";
  for (size_t n = 1; n < s_nts.size(); ++n)
    if (closures[n]) o << "void _closure_" << s_nts[n] << "(pcodell_t *p, int c);\n";
  o << "\n";
  for (size_t n = 1; n < s_nts.size(); ++n) o << "extern const short _decode_" << s_nts[n] << "[];\n";
  s_outputs["grammar.h"] = o.str();
}

void emit_labellers(int split, const std::vector<std::string> &includes, const std::vector<bool> &closures) {
  std::map<int, std::vector<const Rule *>> by_op;
  size_t rooted = 0;
  for (const Rule &r : s_rules)
    if (r.pat.op >= 0) {
      by_op[r.pat.op].push_back(&r);
      ++rooted;
    }
  size_t target = (rooted + split - 1) / std::max(split, 1) + 1, filled = 0;
  int file = 0;
  std::vector<std::ostringstream> outs(split);
  for (auto &o : outs) {
    o << kBanner << "#include \"grammar.h\"\n";
    for (const std::string &h : includes) o << "#include \"" << h << "\"\n";
    o << "#include \"translate/pcodell.h\"\n";
  }
  for (size_t i = 0; i < s_ops.size(); ++i) {
    const Op &op = s_ops[i];
    if (!op.labelled) continue;
    const auto &rules = by_op[static_cast<int>(i)];
    if (filled >= target && file + 1 < split) {
      ++file;
      filled = 0;
    }
    filled += rules.size();
    std::ostringstream &o = outs[file];
    o << "\nvoid _label_" << op.name << "(pcodell_t *p) {\n";
    if (!rules.empty()) o << "  brg_state_t *const s = p->state;\n";
    for (const Rule *r : rules) {
      o << "  // " << r->number << " " << r->text << "\n";
      std::vector<std::string> tests;
      inner_tests(r->pat, "", tests);
      std::string ind = "  ";
      o << ind << "{\n";
      if (!tests.empty()) {
        o << ind << "  if (";
        for (size_t t = 0; t < tests.size(); ++t) o << (t ? " && " : "") << tests[t];
        o << ") {\n";
        ind += "  ";
      }
      if (!r->const_cost)
        for (const std::string &n : cost_nodes(r->cost))
          if (!n.empty())
            o << ind << "  const pcodell_t *const p" << n << " = " << path_expr(n) << ";\n";
      o << ind << "  const long c = ";
      for (size_t k = 0; k < r->kid_nts.size(); ++k)
        o << "static_cast<long>(" << path_expr(r->kid_paths[k]) << "->state->cost["
          << nt_const(r->kid_nts[k]) << "]) + ";
      o << (r->const_cost ? r->cost : "brg_own(" + r->cost + ")") << ";\n";
      emit_store(o, ind + "  ", *r, "c", closures);
      if (!tests.empty()) o << "  " << ind.substr(2) << "}\n";
      o << "  }\n";
    }
    o << "}\n";
  }
  for (int k = 0; k < split; ++k) s_outputs["label" + std::to_string(k) + ".cpp"] = outs[k].str();
}

void emit_closures(const std::vector<bool> &closures) {
  std::ostringstream o;
  o << kBanner << "#include \"grammar.h\"\n#include \"translate/pcodell.h\"\n";
  for (size_t n = 1; n < s_nts.size(); ++n) {
    if (!closures[n]) continue;
    o << "\nvoid _closure_" << s_nts[n] << "(pcodell_t *p, int c) {\n";
    o << "  brg_state_t *const s = p->state;\n";
    for (auto it = s_rules.rbegin(); it != s_rules.rend(); ++it) {
      const Rule &r = *it;
      if (r.pat.op >= 0 || r.pat.nt != static_cast<int>(n)) continue;
      o << "  // " << r.number << " " << r.text << "\n";
      emit_store(o, "  ", r, "c + " + std::to_string(r.cost_value), closures);
    }
    o << "}\n";
  }
  s_outputs["closure.cpp"] = o.str();
}

void emit_tables(int max_rule) {
  std::ostringstream o;
  o << kBanner << "#include <cstdlib>\n\n#include \"grammar.h\"\n#include \"support/cerror.h\"\n"
    << "#include \"translate/pcodell.h\"\n\n";
  // Names.
  o << "const char *const _ntname[] = {\n  nullptr,\n";
  for (size_t n = 1; n < s_nts.size(); ++n) o << "  " << c_string(s_nts[n]) << ",\n";
  o << "  nullptr,\n};\n\n";
  // Decode tables.
  std::vector<std::vector<int>> decode(s_nts.size());
  for (const Rule &r : s_rules) decode[r.lhs].push_back(r.number);
  for (size_t n = 1; n < s_nts.size(); ++n) {
    o << "const short _decode_" << s_nts[n] << "[] = {0";
    for (int r : decode[n]) o << ", " << r;
    o << "};\n";
  }
  // Kid lists, shared between rules with equal sequences, in order of first use.
  std::map<std::vector<int>, int> lists;
  std::vector<std::vector<int>> order;
  lists[{}] = 0;
  order.push_back({});
  for (Rule &r : s_rules) {
    auto it = lists.find(r.kid_nts);
    if (it == lists.end()) {
      it = lists.emplace(r.kid_nts, static_cast<int>(order.size())).first;
      order.push_back(r.kid_nts);
    }
    r.kidlist = it->second;
  }
  o << "\n";
  for (size_t i = 0; i < order.size(); ++i) {
    o << "static const short s_nts_" << i << "[] = {";
    for (int nt : order[i]) o << nt_const(nt) << ", ";
    o << "0};\n";
  }
  std::vector<const Rule *> by_number(max_rule + 1, nullptr);
  for (const Rule &r : s_rules) by_number[r.number] = &r;
  o << "\nconst short *const _nts[] = {\n  nullptr,\n";
  for (int n = 1; n <= max_rule; ++n)
    o << "  " << (by_number[n] ? "s_nts_" + std::to_string(by_number[n]->kidlist) : "nullptr") << ",\n";
  o << "};\n\nconst char *const _string[] = {\n  nullptr,\n";
  for (int n = 1; n <= max_rule; ++n)
    o << "  " << (by_number[n] ? c_string(by_number[n]->text) : "nullptr") << ",\n";
  o << "};\n\n";
  o << "const int brg_nt_count = BRG_NT_COUNT;\nconst int brg_rule_count = BRG_RULE_COUNT;\n\n";
  // _rule.
  o << "int _rule(const brg_state_t *s, int goal) {\n";
  o << "  if (goal < 1 || goal > BRG_NT_COUNT) fatal(\"_rule\", \"Bad goal nonterminal %d\\n\", goal);\n";
  o << "  if (s == nullptr) return 0;\n  switch (goal) {\n";
  for (size_t n = 1; n < s_nts.size(); ++n)
    o << "    case " << nt_const(static_cast<int>(n)) << ": return _decode_" << s_nts[n] << "[s->rule."
      << s_nts[n] << "];\n";
  o << "  }\n  return 0;\n}\n\n";
  // _kids, one case group per kid shape.
  std::map<std::vector<std::string>, std::vector<int>> shapes;
  for (const Rule &r : s_rules)
    if (!r.kid_paths.empty()) shapes[r.kid_paths].push_back(r.number);
  o << "void _kids(pcodell_t *p, int rule, pcodell_t *kids[]) {\n";
  o << "  if (p == nullptr) fatal(\"_kids\", \"Null tree\\n\");\n";
  o << "  if (kids == nullptr) fatal(\"_kids\", \"Null kids\\n\");\n";
  o << "  if (rule < 1 || rule > BRG_RULE_COUNT) fatal(\"_kids\", \"Bad rule number %d\\n\", rule);\n";
  o << "  switch (rule) {\n";
  for (auto &[paths, numbers] : shapes) {
    for (size_t i = 0; i < numbers.size(); ++i) o << (i % 8 == 0 ? "    " : " ") << "case " << numbers[i] << ":"
                                                  << (i % 8 == 7 || i + 1 == numbers.size() ? "\n" : "");
    for (size_t k = 0; k < paths.size(); ++k) o << "      kids[" << k << "] = " << path_expr(paths[k]) << ";\n";
    o << "      break;\n";
  }
  o << "    default:\n      break;\n  }\n}\n\n";
  // _label.
  o << "void _label(pcodell_t *p) {\n";
  o << "  if (p == nullptr) fatal(\"_label\", \"Null tree\\n\");\n";
  o << "  auto *s = static_cast<brg_state_t *>(brg_state_alloc(sizeof(brg_state_t)));\n";
  o << "  p->state = s;\n";
  o << "  s->cost = brg_cost_alloc(BRG_NT_COUNT + 1);\n";
  o << "  for (int i = 1; i <= BRG_NT_COUNT; ++i) s->cost[i] = BRG_NO_COST;\n";
  o << "  switch (p->opcode) {\n";
  for (int arity = 0; arity <= 2; ++arity) {
    bool any = false;
    for (const Op &op : s_ops)
      if (op.labelled && op.arity == arity) {
        o << "    case " << op.name << ":\n";
        any = true;
      }
    if (!any) continue;
    if (arity >= 1) o << "      _label(p->left);\n";
    if (arity == 2) o << "      _label(p->right);\n";
    o << "      break;\n";
  }
  o << "    default:\n      fatal(\"_label\", \"Bad terminal %d\\n\", p->opcode);\n  }\n";
  o << "  switch (p->opcode) {\n";
  for (const Op &op : s_ops)
    if (op.labelled) o << "    case " << op.name << ": _label_" << op.name << "(p); break;\n";
  o << "    default: break;\n  }\n}\n";
  s_outputs["tables.cpp"] = o.str();
}

void emit_actions(const std::string &bindings) {
  std::ostringstream o;
  o << kBanner << "#include \"grammar.h\"\n#include \"" << bindings << "\"\n\n";
  o << "namespace {\n";
  o << "const auto s_pre = brg_make_actions<BRG_RULE_COUNT + 1>(brg_pre_bindings, nullptr);\n";
  o << "const auto s_in = brg_make_actions<BRG_RULE_COUNT + 1>(brg_in_bindings, nullptr);\n";
  o << "const auto s_post = brg_make_actions<BRG_RULE_COUNT + 1>(brg_post_bindings, brg_post_not_built);\n";
  o << "}  // namespace\n\n";
  o << "extern const brg_action_t *const _action_0_tbl = s_pre.entry;\n";
  o << "extern const brg_action_t *const _action_1_tbl = s_in.entry;\n";
  o << "extern const brg_action_t *const _action_2_tbl = s_post.entry;\n";
  s_outputs["actions.cpp"] = o.str();
}

void write_outputs(const std::string &dir) {
  for (auto &[name, content] : s_outputs) {
    std::string path = dir + "/" + name, old;
    if (read_file(path, old) && old == content) continue;  // unchanged: nothing to rebuild
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) {
      std::fprintf(stderr, "vrc_brg: cannot write %s\n", path.c_str());
      std::exit(1);
    }
  }
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: vrc_brg --ops HEADER --out DIR --rules N [--partial] [--split K] "
               "[--include H]... --bindings H GRAMMAR...\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char **argv) {
  std::string ops, out, bindings;
  std::vector<std::string> includes, files;
  int max_rule = 0, split = 1;
  bool partial = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (a == "--ops") ops = value();
    else if (a == "--out") out = value();
    else if (a == "--bindings") bindings = value();
    else if (a == "--include") includes.push_back(value());
    else if (a == "--rules") max_rule = std::atoi(value().c_str());
    else if (a == "--split") split = std::atoi(value().c_str());
    else if (a == "--partial") partial = true;
    else if (a.compare(0, 2, "--") == 0) usage();
    else files.push_back(a);
  }
  if (ops.empty() || out.empty() || bindings.empty() || files.empty() || max_rule < 1 || split < 1) usage();

  std::vector<Line> lines;
  if (read_ops(ops)) {
    read_grammar(files, lines);
    if (s_nts.size() < 2) error(files[0], "no %nonterm declaration");
    if (s_errors.empty()) parse_rules(lines, max_rule);
  }
  if (s_errors.empty()) {
    check_chain_cycles();
    if (!partial) {
      std::set<int> have;
      for (const Rule &r : s_rules) have.insert(r.number);
      for (int n = 1; n <= max_rule; ++n)
        if (!have.count(n)) error("grammar", "rule " + std::to_string(n) + " is missing");
    }
  }
  if (!s_errors.empty()) {
    size_t shown = std::min<size_t>(s_errors.size(), 50);
    for (size_t i = 0; i < shown; ++i) std::fprintf(stderr, "%s\n", s_errors[i].c_str());
    if (shown < s_errors.size()) std::fprintf(stderr, "... and %zu more\n", s_errors.size() - shown);
    return 1;
  }

  // Operators that root or appear in a rule get a labeller; so do those declared with %term.
  for (Op &op : s_ops)
    if (op.arity >= 0) op.labelled = true;
  std::map<int, int> next_position;
  for (Rule &r : s_rules) r.position = ++next_position[r.lhs];
  std::vector<bool> closures(s_nts.size(), false);
  for (size_t n = 1; n < s_nts.size(); ++n) closures[n] = has_closure(static_cast<int>(n));

  emit_header(max_rule, closures);
  emit_labellers(split, includes, closures);
  emit_closures(closures);
  emit_tables(max_rule);
  emit_actions(bindings);
  write_outputs(out);
  return 0;
}
