-- Money is written through the server's actions only: the program's login
-- reads payments, the three kinds of receipt, stays and their sums, and writes
-- none of them (90_privileges.sql). Each action below is one thing a user does
-- in the program (take, edit or delete a payment; store, edit, delete or
-- return a receipt; mark a line received; add, edit or delete a stay; re-price
-- a rate's or a formula's stays). It takes what the user chose and nothing the
-- server derives, checks the right and the whole resulting state, stamps the
-- cashier, receiver or registrar and the sums, and is journalled once: the
-- row's journal entry of 95_journal.sql, or the re-pricing's own entry.
--
-- Every action carries the key of the write (57_write_keys.sql): sent again
-- with a key whose write is stored, it stores nothing and answers what the
-- first one made. Refusals are plain sentences (check_violation), which the
-- program shows as they stand.

-- Which receipt each return gives money back for: one return per receipt, and
-- a return only of a stored one. A returned receipt is not deleted while its
-- return stands; a deleted return frees its receipt. (The receipt's key is
-- checked as the transaction ends, so that one statement of the loading scripts
-- may remove a receipt with its return.)
create table receipt_returns (
    receipt     integer primary key references receipts deferrable initially deferred,
    return_line integer not null unique references receipts on delete cascade
);
create table paid_education_receipt_returns (
    receipt        integer primary key references paid_education_receipts deferrable initially deferred,
    return_receipt integer not null unique references paid_education_receipts on delete cascade
);
create table transport_service_receipt_returns (
    receipt        integer primary key references transport_services_receipts deferrable initially deferred,
    return_receipt integer not null unique references transport_services_receipts on delete cascade
);

-- What holds whatever writes it.
alter table payments add constraint payments_summ_not_negative check (summ >= 0);
alter table receipts add constraint receipts_amount_positive check (amount > 0 and amount <= 999999999);
alter table transport_services_receipts
    add constraint transport_services_receipts_amount_positive check (amount > 0 and amount <= 9999),
    add constraint transport_services_receipts_cost_not_negative check (cost between 0 and 9999999999.99);
-- What money is counted by is a price: a number (NaN sorts above every number,
-- so a bound from above keeps it out), never negative. A rate's day and hour
-- costs are bounded as the rates dialog bounds them, so that the sum of the
-- longest stay (100 years: at most 36 526 days and 24 hours, or 36 527 days)
-- fits a stay's money column: no rate, and no change of one, can price a stay
-- beyond it.
alter table rates
    add constraint rates_cost_in_range check (cost between 0 and 273597.81),
    add constraint rates_cost_hour_in_range check (cost_hour between 0 and 273597.81);
alter table extra_usl add constraint extra_usl_rate_in_range check (rate between 0 and 9999999999.99);
-- The contract registry's forecast rate, as its box takes it: the window shows,
-- computes with and stores back the rate the server holds.
alter table rate_filter_value add constraint rate_filter_value_in_range check (value between 0 and 10000);
alter table learning_progs add constraint learning_progs_cost_in_range check (cost between 0 and 9999999999.99);
alter table property add constraint property_cost_in_range check (cost between 0 and 9999999999.99);
-- A double too: its NaN sorts above every number as well, its infinities beyond the bounds.
alter table pay_type add constraint pay_type_contract_cost_in_range check (contract_cost between 0 and 9999999999.99);
-- A percentage of the service's rate, as the services' dialog takes it.
alter table extra_usl add constraint extra_usl_nds_in_range check (nds between 0 and 100);
-- A receipt's dates are days of the calendar, as a payment's are: no cash
-- report shows money on an endless date. Every line has its period (a trip its
-- moment): the settlement sheets, the transport sheet and the receipt journal
-- find a line by it, and would leave one without it out. What a line or a
-- course runs for does not end before it starts. A pay date may be missing only
-- where no money moved (receipt_pay_date_kept, below).
alter table receipts
    alter column dat_start set not null,
    alter column dat_end set not null,
    add constraint receipts_dates_finite
        check (isfinite(dat_start) and isfinite(dat_end) and isfinite(pay_date) and isfinite(receive_date)),
    add constraint receipts_dates_in_order check (dat_end >= dat_start);
alter table paid_education_receipts
    alter column date_start set not null,
    alter column date_end set not null,
    add constraint paid_education_receipts_dates_finite
        check (isfinite(pay_date) and isfinite(date_start) and isfinite(date_end)),
    add constraint paid_education_receipts_dates_in_order check (date_end >= date_start);
alter table transport_services_receipts
    alter column date set not null,
    add constraint transport_services_receipts_dates_finite check (isfinite(date) and isfinite(pay_date));

-- The years the office's reports are meant for (docs/money.md): every date
-- money is counted by (a pay date, a period, a trip's moment, a stay's dates)
-- lies in them, where the reports' date boxes reach it.
create function reported_years() returns int4range
language sql immutable set search_path = pg_catalog, pg_temp as $$
    select int4range(1900, 2099, '[]');
$$;

-- Whether a moment or a day lies in those years; none without one.
create function in_reported_years(moment timestamp) returns boolean
language sql immutable set search_path = public, pg_temp as $$
    select moment >= make_date(lower(reported_years()), 1, 1)::timestamp
           and moment < make_date(upper(reported_years()), 1, 1)::timestamp;
$$;

alter table payments add constraint payments_pay_date_reported check (in_reported_years(pay_date));
alter table accommodation
    add constraint accommodation_dates_reported check (in_reported_years(dat_in) and in_reported_years(dat_out));
alter table receipts add constraint receipts_dates_reported
    check (in_reported_years(dat_start) and in_reported_years(dat_end) and in_reported_years(pay_date)
           and in_reported_years(receive_date));
alter table paid_education_receipts add constraint paid_education_receipts_dates_reported
    check (in_reported_years(pay_date) and in_reported_years(date_start) and in_reported_years(date_end));
alter table transport_services_receipts add constraint transport_services_receipts_dates_reported
    check (in_reported_years(date) and in_reported_years(pay_date));

-- A receipt of the return pay type is the return of one stored receipt: it
-- stands only with its link, made by the return action in the same transaction.
create function return_linked() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
    linked boolean;
begin
    if not exists (select 1 from pay_type t where t.id = new.pay_type and t.type = -1) then
        return null;
    end if;
    execute format('select exists (select 1 from %s l where l.%I = $1)', tg_argv[0], tg_argv[1])
        into linked using new.id;
    if not linked then
        raise exception using errcode = 'check_violation',
                              message = 'Возврат оформляется только кнопкой «Возврат» на оплаченной квитанции';
    end if;
    return null;
end;
$$;

create constraint trigger receipts_return_linked after insert or update of pay_type on receipts
    deferrable initially deferred for each row execute function return_linked('receipt_returns', 'return_line');
create constraint trigger paid_education_receipts_return_linked
    after insert or update of pay_type on paid_education_receipts
    deferrable initially deferred for each row
    execute function return_linked('paid_education_receipt_returns', 'return_receipt');
create constraint trigger transport_services_receipts_return_linked
    after insert or update of pay_type on transport_services_receipts
    deferrable initially deferred for each row
    execute function return_linked('transport_service_receipt_returns', 'return_receipt');

-- Refuses with a sentence for people.
create function refuse(sentence text) returns void
language plpgsql as $$
begin
    raise exception using errcode = 'check_violation', message = sentence;
end;
$$;

-- A date money is counted by lies in the reported years, refused in the words
-- of its field. One left out is for the rules that ask for it.
create function require_reported(field text, moment timestamp) returns void
language plpgsql set search_path = public, pg_temp as $$
begin
    if not in_reported_years(moment) then
        perform refuse(format('%s: год должен быть от %s до %s', field, lower(reported_years()),
                              upper(reported_years()) - 1));
    end if;
end;
$$;

-- A pay date (money taken or given back) lies in the reported years and is no
-- later than the day it is written, in the institution's zone (the journal's),
-- with a day's grace for a workstation's clock.
create function require_pay_date(pay_date timestamp) returns void
language plpgsql set search_path = public, pg_temp as $$
declare
    today date := journal_moment()::date;
begin
    perform require_reported('Дата оплаты', pay_date);
    if pay_date::date > today + 1 then
        perform refuse(format('Дата оплаты (%s) не может быть позже сегодняшнего дня (%s)',
                              to_char(pay_date, 'DD.MM.YYYY'), to_char(today, 'DD.MM.YYYY')));
    end if;
end;
$$;

-- A receipt that moved money (its pay type takes money in, or gives it back)
-- has its pay date, by which the cash reports count it; one awaiting payment or
-- on a contract may lack it. A pay type's kind is fixed once a receipt takes it
-- (pay_type_kind_kept), so the row's own change is all that can break this.
create function receipt_pay_date_kept() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
    if new.pay_date is null and exists (select 1 from pay_type t where t.id = new.pay_type and t.type <> 0) then
        perform refuse('Дата оплаты должна быть указана');
    end if;
    return null;
end;
$$;

create constraint trigger receipts_pay_date_kept after insert or update of pay_type, pay_date on receipts
    for each row execute function receipt_pay_date_kept();
create constraint trigger paid_education_receipts_pay_date_kept
    after insert or update of pay_type, pay_date on paid_education_receipts
    for each row execute function receipt_pay_date_kept();
create constraint trigger transport_services_receipts_pay_date_kept
    after insert or update of pay_type, pay_date on transport_services_receipts
    for each row execute function receipt_pay_date_kept();

-- A line's sum is its quantity times its service's price, and the program reads
-- every sum as whole kopecks in 64 bits: no single line's sum may pass that,
-- whoever writes the line or the price. An extra-service line's quantity (up
-- to 999 999 999, as its dialog takes it) at a price near its cap would; a
-- transport line's (up to 9 999) cannot, and the programmes' lines are their
-- price alone.
create function require_line_sum(amount integer, price numeric) returns void
language plpgsql immutable set search_path = public, pg_temp as $$
begin
    if amount::numeric * price > 92233720368547758.07 then
        perform refuse(format('Сумма строки (%s × %s) больше наибольшей суммы, которую показывает программа '
                              '(92233720368547758.07)', amount, money_text(price)));
    end if;
end;
$$;

-- The price is read as its last change committed, and held until the line
-- commits: a change of it meanwhile waits, and then meets this line.
create function receipt_line_sum_bounded() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
    perform require_line_sum(new.amount, (select u.rate from extra_usl u where u.id = new.usl for share));
    return null;
end;
$$;

create trigger receipts_line_sum_bounded after insert or update of amount, usl on receipts
    for each row execute function receipt_line_sum_bounded();

-- A service's new price, against its largest line.
create function service_lines_sum_bounded() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
    perform require_line_sum((select max(r.amount) from receipts r where r.usl = new.id), new.rate);
    return null;
end;
$$;

create trigger extra_usl_lines_sum_bounded after update of rate on extra_usl
    for each row when (new.rate is distinct from old.rate) execute function service_lines_sum_bounded();

-- Whether the action goes on under its key: the key is new, or this
-- transaction claimed it already (the program claims it, with the digest of
-- what the user confirmed, as its transaction begins); false when an earlier
-- write with it stands. An action sent alone claims the key with the digest of
-- its own name and arguments, so that the same key with other values is
-- refused whoever sends it (claim_write_key).
create function write_key_fresh(key uuid, action text, arguments jsonb) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    return claim_write_key(key, encode(pg_catalog.sha256(convert_to(action || ' ' || arguments::text, 'UTF8')),
                                       'hex'));
end;
$$;

-- What the stored write of the key made.
create function write_key_result(key uuid) returns integer
language sql stable security definer set search_path = public, pg_temp as $$
    select w.result from write_keys w where w.key = write_key_result.key;
$$;

-- A pay type a new or changed row takes: one that exists, is no return (a
-- return is made by the return action only) and is in force on one of the
-- dates (valid from its start to its end, both included; an empty start is
-- since always, an empty end for ever). It is locked until the row is stored,
-- so that its kind is not changed meanwhile (pay_type_kind_kept).
create function require_pay_type(pay_type_id integer, dates date[], return_allowed boolean default false)
returns pay_type
language plpgsql set search_path = public, pg_temp as $$
declare
    chosen pay_type;
begin
    select * into chosen from pay_type t where t.id = pay_type_id for share;
    if not found then
        perform refuse('Способ оплаты не найден');
    end if;
    if chosen.type = -1 and not return_allowed then
        perform refuse('Возврат оформляется только кнопкой «Возврат» на оплаченной квитанции');
    end if;
    if not exists (select 1 from unnest(dates) d(day)
                   where d.day is not null
                     and (chosen.date_start is null or chosen.date_start <= d.day)
                     and (chosen.date_end is null or d.day <= chosen.date_end)) then
        perform refuse(format('Способ оплаты «%s» не действует на дату оплаты', chosen.name));
    end if;
    return chosen;
end;
$$;

-- The pay type the row will have, checked only when it is new to the row: an
-- edit keeps a stored pay type that has since gone out of force.
create function require_changed_pay_type(pay_type_id integer, stored integer, dates date[],
                                         return_allowed boolean default false) returns void
language plpgsql set search_path = public, pg_temp as $$
begin
    if pay_type_id is not null and pay_type_id is distinct from stored then
        perform require_pay_type(pay_type_id, dates, return_allowed);
    end if;
end;
$$;

-- What money was counted by does not change under it: a pay type's kind (the
-- sign its money counts with, whether it took money, whether it is a return)
-- stays once a payment takes it, as its pay type or its payer's contract, or a
-- receipt of any kind does, whoever changes it. A row being written with it
-- holds it locked (require_pay_type), so the two wait for each other.
create function pay_type_kind_kept() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
    if exists (select 1 from payments p where p.pay_type = old.id)
       or exists (select 1 from payments p where p.payer = old.id)
       or exists (select 1 from receipts r where r.pay_type = old.id)
       or exists (select 1 from paid_education_receipts r where r.pay_type = old.id)
       or exists (select 1 from transport_services_receipts r where r.pay_type = old.id) then
        perform refuse('Способ оплаты уже использован: его атрибут не меняется');
    end if;
    return new;
end;
$$;

create trigger pay_type_kind_kept before update of type on pay_type
    for each row when (new.type is distinct from old.type) execute function pay_type_kind_kept();

create function require_person(person_id integer) returns void
language plpgsql stable set search_path = public, pg_temp as $$
begin
    if person_id is null or not exists (select 1 from ph_person p where p.id = person_id) then
        perform refuse('Физическое лицо не найдено');
    end if;
end;
$$;

-- A row an edit or deletion names, locked; none when it is gone or was changed
-- since the version the user saw (the program then offers to load it again).
create function versioned_row(kind regclass, row_id integer, version xid) returns jsonb
language plpgsql set search_path = public, pg_temp as $$
declare
    found_row jsonb;
begin
    execute format('select to_jsonb(r) || jsonb_build_object(''xmin'', r.xmin::text) from %s r where r.id = $1 '
                   'and ($2 is null or r.xmin = $2) for update', kind)
        into found_row using row_id, version;
    return found_row;
end;
$$;

-- The row's version now, for an edit sent again after it was stored.
create function row_version(kind regclass, row_id integer) returns xid
language plpgsql stable set search_path = public, pg_temp as $$
declare
    version xid;
begin
    execute format('select r.xmin from %s r where r.id = $1', kind) into version using row_id;
    return version;
end;
$$;

-- Payments -------------------------------------------------------------------

-- A payment's sum: a positive one for money paid or given back, none for a
-- contract's pay type (the contract pays).
create function require_payment(person_id integer, summ numeric, pay_date timestamp, pay_type_id integer,
                                payer_id integer, stored payments) returns void
language plpgsql set search_path = public, pg_temp as $$
declare
    kind integer;
begin
    perform require_person(person_id);
    if pay_date is null or not isfinite(pay_date) then
        perform refuse('Дата оплаты должна быть указана');
    end if;
    perform require_pay_date(pay_date);
    if pay_type_id is null then
        perform refuse('Способ оплаты должен быть выбран');
    end if;
    -- A payment may be booked on a pay type valid on the day, or on one of the person's stays.
    perform require_changed_pay_type(pay_type_id, stored.pay_type,
                                     array[pay_date::date, current_date]
                                     || array(select d from accommodation a
                                              cross join lateral (values (a.dat_in::date), (a.dat_out::date)) v(d)
                                              where a.whom = person_id),
                                     true);
    if payer_id is not null and payer_id is distinct from stored.payer then
        -- Locked as the pay type is (require_pay_type).
        perform from pay_type t where t.id = payer_id for share;
        if not found then
            perform refuse('Договор плательщика не найден');
        end if;
    end if;
    select t.type into kind from pay_type t where t.id = pay_type_id;
    if summ is null or summ < 0 or summ > 9999999999.99 or summ <> round(summ, 2) then
        perform refuse('Сумма оплаты указана неверно');
    end if;
    if kind = 0 and summ <> 0 then
        perform refuse('Оплата по договору не содержит суммы: её вносит плательщик');
    end if;
    if kind <> 0 and summ = 0 then
        perform refuse('Сумма оплаты должна быть больше нуля');
    end if;
end;
$$;

-- The person's payments, one at a time: two workstations' refunds of one
-- person wait for each other, so neither is checked without the other.
create function lock_person_payments(person_id integer) returns void
language sql set search_path = public, pg_temp as $$
    select null::void from person_figures f where f.person = person_id for update;
$$;

-- A refund gives back no more than the person paid on or before it: up to
-- each refund's moment, the payments of a person, each with its pay type's
-- sign, never add up to less than nothing. Money dated later covers none.
create function require_refunds_covered(person_id integer) returns void
language plpgsql stable set search_path = public, pg_temp as $$
declare
    uncovered record;
begin
    select s.pay_date, s.paid, s.refunded into uncovered
    from (select p.pay_date, t.type,
                 coalesce(sum(p.summ) filter (where t.type <> -1) over upto, 0) as paid,
                 coalesce(sum(p.summ) filter (where t.type = -1) over upto, 0) as refunded
          from payments p join pay_type t on t.id = p.pay_type
          where p.whom = person_id
          window upto as (order by p.pay_date)) s
    where s.type = -1 and s.refunded > s.paid
    order by s.pay_date
    limit 1;
    if found then
        perform refuse(format('Возврат больше внесённой суммы: к %s внесено %s, возвращено бы %s',
                              to_char(uncovered.pay_date, 'DD.MM.YYYY HH24:MI'), money_text(uncovered.paid),
                              money_text(uncovered.refunded)));
    end if;
end;
$$;

create function payment_take(key uuid, person_id integer, summ numeric, pay_date timestamp, pay_type_id integer,
                             payer_id integer) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    made integer;
begin
    perform check_write_right(array['accm_payments']);
    if not write_key_fresh(key, 'payment_take',
                           jsonb_build_array(person_id, summ, pay_date, pay_type_id, payer_id)) then
        return write_key_result(key);
    end if;
    perform require_payment(person_id, summ, pay_date, pay_type_id, payer_id, null);
    perform lock_person_payments(person_id);
    insert into payments (whom, summ, pay_date, pay_type, cassir, payer)
    values (person_id, summ, pay_date, pay_type_id, row_writer(), payer_id)
    returning id into made;
    perform require_refunds_covered(person_id);
    perform settle_write_key(key, made);
    return made;
end;
$$;

-- The payment's new version; none when it changed or went since the user saw it.
-- Its cashier stays.
create function payment_edit(key uuid, payment_id integer, version xid, person_id integer, summ numeric,
                             pay_date timestamp, pay_type_id integer, payer_id integer) returns xid
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    stored payments;
    written xid;
begin
    perform check_write_right(array['accm_payments']);
    if not write_key_fresh(key, 'payment_edit',
                           jsonb_build_array(payment_id, version, person_id, summ, pay_date, pay_type_id,
                                             payer_id)) then
        return row_version('public.payments', payment_id);
    end if;
    stored := jsonb_populate_record(null::payments, versioned_row('public.payments', payment_id, version));
    if stored.id is null then
        return null;
    end if;
    perform require_payment(person_id, summ, pay_date, pay_type_id, payer_id, stored);
    perform lock_person_payments(least(person_id, stored.whom));
    perform lock_person_payments(greatest(person_id, stored.whom));
    update payments p
    set whom = person_id, summ = payment_edit.summ, pay_date = payment_edit.pay_date, pay_type = pay_type_id,
        payer = payer_id
    where p.id = payment_id
    returning p.xmin into written;
    perform require_refunds_covered(person_id);
    perform require_refunds_covered(stored.whom);
    return written;
end;
$$;

create function payment_delete(key uuid, payment_id integer) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    person_id integer;
begin
    perform check_write_right(array['accm_payments']);
    if write_key_fresh(key, 'payment_delete', jsonb_build_array(payment_id)) then
        perform lock_person_payments((select p.whom from payments p where p.id = payment_id));
        delete from payments p where p.id = payment_id returning p.whom into person_id;
        if person_id is not null then
            perform require_refunds_covered(person_id);
        end if;
    end if;
end;
$$;

-- Receipts of the three kinds ------------------------------------------------

-- The return pay type in force today (the seeds make one).
create function return_pay_type() returns integer
language plpgsql set search_path = public, pg_temp as $$
declare
    chosen integer;
begin
    -- Locked as a pay type a row takes is (require_pay_type).
    select t.id into chosen from pay_type t
    where t.type = -1 and (t.date_start is null or t.date_start <= current_date)
      and (t.date_end is null or current_date <= t.date_end)
    order by t.id limit 1 for share;
    if chosen is null then
        perform refuse('Не задан способ оплаты с атрибутом "Возврат"');
    end if;
    return chosen;
end;
$$;

-- Whether the stored receipt of the kind is a return, or has one.
create function receipt_returned(kind regclass, receipt_id integer) returns boolean
language plpgsql stable set search_path = public, pg_temp as $$
declare
    returned boolean;
begin
    execute format('select exists (select 1 from %s l where l.receipt = $1)', return_links(kind))
        into returned using receipt_id;
    return returned;
end;
$$;

create function return_links(kind regclass) returns regclass
language sql immutable as $$
    select case kind::text
               when 'receipts' then 'public.receipt_returns'
               when 'paid_education_receipts' then 'public.paid_education_receipt_returns'
               else 'public.transport_service_receipt_returns'
           end::regclass;
$$;

-- Whether an edit changes any of the given columns of the stored row but the one kept.
create function changes_besides(stored jsonb, changed jsonb, kept text) returns boolean
language sql immutable as $$
    select exists (select 1 from jsonb_each(changed) c where c.key <> kept and c.value is distinct from stored -> c.key);
$$;

-- An edit of a stored receipt: a return stays the return it is (only its number
-- may change) and a returned receipt keeps what its return repeats; neither
-- becomes the other but through the return action.
create function require_receipt_edit(kind regclass, stored jsonb, changed jsonb) returns void
language plpgsql stable set search_path = public, pg_temp as $$
declare
    number_column text := case kind::text when 'transport_services_receipts' then 'number' else 'num' end;
begin
    if is_return((stored ->> 'pay_type')::integer) then
        if changes_besides(stored, changed, number_column) then
            perform refuse('Возврат не изменяется: он повторяет возвращённую квитанцию');
        end if;
    elsif receipt_returned(kind, (stored ->> 'id')::integer) and changes_besides(stored, changed, number_column) then
        perform refuse('Эта квитанция уже возвращена: изменить её можно, только удалив возврат');
    end if;
end;
$$;

-- The cashier of an edited receipt: who took the money. A receipt that an edit
-- makes take money names the editor; one that took money keeps its cashier.
create function edited_cashier(stored_pay_type integer, stored_cashier integer, pay_type_id integer) returns integer
language sql stable set search_path = public, pg_temp as $$
    select case when takes_money(pay_type_id) and not takes_money(stored_pay_type) then row_writer()
                when pay_type_id is null and stored_pay_type is null then stored_cashier
                when stored_pay_type is null then row_writer()
                else stored_cashier end;
$$;

-- The return of a stored receipt: a copy of it with the return pay type, its
-- cashier and pay date kept (the cashier gives back what they took), but the
-- columns a return does not copy. Only a receipt that took money and was not
-- returned is returned, once. The new return's id.
create function receipt_return_of(key uuid, kind regclass, receipt_id integer, uncopied text[]) returns integer
language plpgsql set search_path = public, pg_temp as $$
declare
    original jsonb;
    made integer;
    copied text;
    papers text;
begin
    perform check_write_right(array['ph_person']);
    if not write_key_fresh(key, 'receipt_return_of', jsonb_build_array(kind, receipt_id, uncopied)) then
        return write_key_result(key);
    end if;
    execute format('select to_jsonb(r) from %s r where r.id = $1 for update', kind) into original using receipt_id;
    if original is null then
        perform refuse('Некорректная квитанция');
    end if;
    if is_return((original ->> 'pay_type')::integer) then
        perform refuse('Возврат не возвращается');
    end if;
    if not takes_money((original ->> 'pay_type')::integer) then
        perform refuse('Вернуть можно только квитанцию, по которой приняты деньги');
    end if;
    if receipt_returned(kind, receipt_id) then
        perform refuse('Эта квитанция уже возвращена');
    end if;
    select string_agg(quote_ident(a.attname), ', ' order by a.attnum) into copied
    from pg_catalog.pg_attribute a
    where a.attrelid = kind and a.attnum > 0 and not a.attisdropped
      and a.attname <> all (array['id', 'pay_type'] || uncopied);
    execute format('insert into %1$s (%2$s, pay_type) select %2$s, $2 from %1$s where id = $1 returning id',
                   kind, copied)
        into made using receipt_id, return_pay_type();
    execute format('insert into %s values ($1, $2)', return_links(kind)) using receipt_id, made;
    -- On its receipt's paper, though the number was drawn again for the person since. Both
    -- lines found by their keys (the kind given as a value, not a subquery's).
    papers := (select c.relname from pg_catalog.pg_class c where c.oid = receipt_return_of.kind);
    update receipt_papers p set year = o.year, drawn = o.drawn
    from receipt_papers o
    where o.kind = papers and o.line = receipt_id and p.kind = papers and p.line = made;
    perform settle_write_key(key, made);
    return made;
end;
$$;

-- A receipt's deletion, once under its key: a returned receipt stays while its return does.
create function receipt_deleted(key uuid, kind regclass, receipt_id integer) returns void
language plpgsql set search_path = public, pg_temp as $$
begin
    perform check_write_right(array['ph_person']);
    if not write_key_fresh(key, 'receipt_deleted', jsonb_build_array(kind, receipt_id)) then
        return;
    end if;
    if receipt_returned(kind, receipt_id) then
        perform refuse('Квитанция возвращена: сначала удалите её возврат');
    end if;
    execute format('delete from %s r where r.id = $1', kind) using receipt_id;
end;
$$;

-- A receipt's dates, as a payment's: its period (a trip's moment twice) given,
-- refused without it in the sentence that names it (unset); finite and in the
-- reported years (refused in the words of its field); a pay date on one that
-- takes money, as a payment's; and no end before its start.
create function require_receipt_dates(pay_type_id integer, pay_date date, starts timestamp, ends timestamp,
                                      field text, unset text)
returns void
language plpgsql set search_path = public, pg_temp as $$
begin
    if not isfinite(pay_date) or (pay_date is null and takes_money(pay_type_id)) then
        perform refuse('Дата оплаты должна быть указана');
    end if;
    if starts is null or ends is null then
        perform refuse(unset);
    end if;
    if not isfinite(starts) or not isfinite(ends) then
        perform refuse('Дата квитанции указана неверно');
    end if;
    if ends < starts then
        perform refuse('Дата начала должна быть меньше или равна дате окончания!');
    end if;
    perform require_reported(field, starts);
    perform require_reported(field, ends);
    perform require_pay_date(pay_date);
end;
$$;

-- Extra-service lines.

create function require_receipt_line(service integer, amount integer, pay_date date, pay_type_id integer,
                                     stored_pay_type integer, starts timestamp, ends timestamp) returns void
language plpgsql set search_path = public, pg_temp as $$
begin
    if service is null or not exists (select 1 from extra_usl u where u.id = service) then
        perform refuse('Услуга не найдена');
    end if;
    if amount is null or amount < 1 or amount > 999999999 then
        perform refuse('Количество должно быть от 1 до 999999999');
    end if;
    perform require_receipt_dates(pay_type_id, pay_date, starts, ends, 'Период оказания услуги',
                                  'Период оказания услуги должен быть указан');
    perform require_changed_pay_type(pay_type_id, stored_pay_type, array[pay_date, current_date]);
end;
$$;

create function receipt_store(key uuid, person_id integer, service integer, number integer, starts timestamp,
                              ends timestamp, amount integer, pay_date date, pay_type_id integer,
                              property_id integer) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    made integer;
begin
    perform check_write_right(array['ph_person']);
    if not write_key_fresh(key, 'receipt_store',
                           jsonb_build_array(person_id, service, number, starts, ends, amount, pay_date,
                                             pay_type_id, property_id)) then
        return write_key_result(key);
    end if;
    perform require_person(person_id);
    perform require_receipt_line(service, amount, pay_date, pay_type_id, null, starts, ends);
    insert into receipts (ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, pay_type, property)
    values (person_id, service, coalesce(number, 0), row_writer(), starts, ends, amount, pay_date, pay_type_id,
            property_id)
    returning id into made;
    perform settle_write_key(key, made);
    return made;
end;
$$;

create function receipt_edit(key uuid, receipt_id integer, version xid, service integer, number integer,
                             starts timestamp, ends timestamp, amount integer, pay_date date, pay_type_id integer,
                             property_id integer) returns xid
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    stored jsonb;
    written xid;
begin
    perform check_write_right(array['ph_person']);
    if not write_key_fresh(key, 'receipt_edit',
                           jsonb_build_array(receipt_id, version, service, number, starts, ends, amount,
                                             pay_date, pay_type_id, property_id)) then
        return row_version('public.receipts', receipt_id);
    end if;
    stored := versioned_row('public.receipts', receipt_id, version);
    if stored is null then
        return null;
    end if;
    perform require_receipt_edit('public.receipts', stored,
                                 jsonb_build_object('usl', service, 'num', coalesce(number, 0),
                                                    'dat_start', starts, 'dat_end', ends, 'amount', amount,
                                                    'pay_date', pay_date, 'pay_type', pay_type_id,
                                                    'property', property_id));
    perform require_receipt_line(service, amount, pay_date, pay_type_id, (stored ->> 'pay_type')::integer, starts,
                                 ends);
    update receipts r
    set usl = service, num = coalesce(number, 0), dat_start = starts, dat_end = ends,
        amount = receipt_edit.amount, pay_date = receipt_edit.pay_date, pay_type = pay_type_id,
        property = property_id,
        cassir = coalesce(edited_cashier((stored ->> 'pay_type')::integer, (stored ->> 'cassir')::integer,
                                         pay_type_id), r.cassir)
    where r.id = receipt_id
    returning r.xmin into written;
    return written;
end;
$$;

create function receipt_delete(key uuid, receipt_id integer) returns void
language sql security definer set search_path = public, pg_temp as $$
    select receipt_deleted(key, 'public.receipts', receipt_id);
$$;

create function receipt_return(key uuid, receipt_id integer) returns integer
language sql security definer set search_path = public, pg_temp as $$
    select receipt_return_of(key, 'public.receipts', receipt_id, array['received', 'receiver', 'receive_date']);
$$;

-- A hand-back is the item's, not the money's: any line is marked received,
-- paid or not, a return's included, at a moment in the reported years no later
-- than now in the institution's zone, the journal's.
create function require_received_mark(moment timestamp) returns void
language plpgsql set search_path = public, pg_temp as $$
begin
    if moment is null then
        perform refuse('Дата получения должна быть указана');
    end if;
    if not isfinite(moment) then
        perform refuse('Дата получения указана неверно');
    end if;
    -- The card shows the moment by the day, with no era: it lies where the card reads it.
    perform require_reported('Дата получения', moment);
    if moment > journal_moment() then
        perform refuse('Дата получения не может быть позже текущего момента');
    end if;
end;
$$;

-- Marks a line received (by the session's user, at the moment chosen) or not,
-- as the line was when the user saw it (version): the line's new version, or
-- none when it changed or went since, and nothing is stored.
create function receipt_mark_received(key uuid, receipt_id integer, version xid, received boolean,
                                      moment timestamp)
returns xid
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    written xid;
begin
    perform check_write_right(array['ph_person']);
    if not write_key_fresh(key, 'receipt_mark_received', jsonb_build_array(receipt_id, version, received, moment)) then
        return row_version('public.receipts', receipt_id);
    end if;
    if versioned_row('public.receipts', receipt_id, version) is null then
        return null;
    end if;
    if received then
        perform require_received_mark(moment);
    end if;
    update receipts r
    set received = coalesce(receipt_mark_received.received, false),
        receiver = case when receipt_mark_received.received then row_writer() end,
        receive_date = case when receipt_mark_received.received then moment end
    where r.id = receipt_id
    returning r.xmin into written;
    return written;
end;
$$;

-- Paid-education receipts.

create function require_education_receipt(program integer, pay_date date, pay_type_id integer,
                                          stored_pay_type integer, starts date, ends date) returns void
language plpgsql set search_path = public, pg_temp as $$
begin
    if program is null or not exists (select 1 from learning_progs l where l.id = program) then
        perform refuse('Образовательная программа не найдена');
    end if;
    perform require_receipt_dates(pay_type_id, pay_date, starts, ends, 'Период обучения',
                                  'Период обучения должен быть указан');
    perform require_changed_pay_type(pay_type_id, stored_pay_type, array[pay_date, current_date]);
end;
$$;

create function education_receipt_store(key uuid, person_id integer, number integer, program integer,
                                        pay_date date, pay_type_id integer, starts date, ends date)
returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    made integer;
begin
    perform check_write_right(array['ph_person']);
    if not write_key_fresh(key, 'education_receipt_store',
                           jsonb_build_array(person_id, number, program, pay_date, pay_type_id, starts, ends)) then
        return write_key_result(key);
    end if;
    perform require_person(person_id);
    perform require_education_receipt(program, pay_date, pay_type_id, null, starts, ends);
    insert into paid_education_receipts (num, learning_program, pay_date, pay_type, cassir, whom, date_start,
                                         date_end)
    values (number, program, pay_date, pay_type_id, case when pay_type_id is not null then row_writer() end,
            person_id, starts, ends)
    returning id into made;
    perform settle_write_key(key, made);
    return made;
end;
$$;

create function education_receipt_edit(key uuid, receipt_id integer, version xid, number integer,
                                       program integer, pay_date date, pay_type_id integer, starts date,
                                       ends date) returns xid
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    stored jsonb;
    written xid;
begin
    perform check_write_right(array['ph_person']);
    if not write_key_fresh(key, 'education_receipt_edit',
                           jsonb_build_array(receipt_id, version, number, program, pay_date, pay_type_id,
                                             starts, ends)) then
        return row_version('public.paid_education_receipts', receipt_id);
    end if;
    stored := versioned_row('public.paid_education_receipts', receipt_id, version);
    if stored is null then
        return null;
    end if;
    perform require_receipt_edit('public.paid_education_receipts', stored,
                                 jsonb_build_object('num', number, 'learning_program', program,
                                                    'pay_date', pay_date, 'pay_type', pay_type_id,
                                                    'date_start', starts, 'date_end', ends));
    perform require_education_receipt(program, pay_date, pay_type_id, (stored ->> 'pay_type')::integer, starts,
                                      ends);
    update paid_education_receipts r
    set num = number, learning_program = program, pay_date = education_receipt_edit.pay_date,
        pay_type = pay_type_id, date_start = starts, date_end = ends,
        cassir = case when pay_type_id is null then null
                      else edited_cashier((stored ->> 'pay_type')::integer, (stored ->> 'cassir')::integer,
                                          pay_type_id) end
    where r.id = receipt_id
    returning r.xmin into written;
    return written;
end;
$$;

create function education_receipt_delete(key uuid, receipt_id integer) returns void
language sql security definer set search_path = public, pg_temp as $$
    select receipt_deleted(key, 'public.paid_education_receipts', receipt_id);
$$;

create function education_receipt_return(key uuid, receipt_id integer) returns integer
language sql security definer set search_path = public, pg_temp as $$
    select receipt_return_of(key, 'public.paid_education_receipts', receipt_id, array[]::text[]);
$$;

-- Transport receipts: the cost is always 0 (the sum comes from the route's
-- rate) and the outside logbook's id is never written here.

create function require_trip_receipt(route integer, amount integer, pay_date date, pay_type_id integer,
                                     stored_pay_type integer, moment timestamp) returns void
language plpgsql set search_path = public, pg_temp as $$
begin
    if route is null or not exists (select 1 from extra_usl u where u.id = route) then
        perform refuse('Маршрут не найден');
    end if;
    if amount is null or amount < 1 or amount > 9999 then
        perform refuse('Количество должно быть от 1 до 9999');
    end if;
    perform require_receipt_dates(pay_type_id, pay_date, moment, moment, 'Дата оказания услуги',
                                  'Дата оказания услуги должна быть указана');
    perform require_changed_pay_type(pay_type_id, stored_pay_type, array[pay_date, current_date]);
end;
$$;

create function trip_receipt_store(key uuid, person_id integer, number integer, route integer, moment timestamp,
                                   amount integer, pay_type_id integer, pay_date date) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    made integer;
begin
    perform check_write_right(array['ph_person']);
    if not write_key_fresh(key, 'trip_receipt_store',
                           jsonb_build_array(person_id, number, route, moment, amount, pay_type_id, pay_date)) then
        return write_key_result(key);
    end if;
    perform require_person(person_id);
    perform require_trip_receipt(route, amount, pay_date, pay_type_id, null, moment);
    insert into transport_services_receipts (number, route, date, amount, cost, pay_type, pay_date, cassir, whom)
    values (trip_receipt_store.number, route, moment, amount, 0, pay_type_id, pay_date,
            case when pay_type_id is not null then row_writer() end, person_id)
    returning id into made;
    perform settle_write_key(key, made);
    return made;
end;
$$;

create function trip_receipt_edit(key uuid, receipt_id integer, version xid, number integer, route integer,
                                  moment timestamp, amount integer, pay_type_id integer, pay_date date)
returns xid
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    stored jsonb;
    written xid;
begin
    perform check_write_right(array['ph_person']);
    if not write_key_fresh(key, 'trip_receipt_edit',
                           jsonb_build_array(receipt_id, version, number, route, moment, amount, pay_type_id,
                                             pay_date)) then
        return row_version('public.transport_services_receipts', receipt_id);
    end if;
    stored := versioned_row('public.transport_services_receipts', receipt_id, version);
    if stored is null then
        return null;
    end if;
    perform require_receipt_edit('public.transport_services_receipts', stored,
                                 jsonb_build_object('number', number, 'route', route, 'date', moment,
                                                    'amount', amount, 'pay_type', pay_type_id,
                                                    'pay_date', pay_date));
    perform require_trip_receipt(route, amount, pay_date, pay_type_id, (stored ->> 'pay_type')::integer, moment);
    update transport_services_receipts r
    set number = trip_receipt_edit.number, route = trip_receipt_edit.route, date = moment,
        amount = trip_receipt_edit.amount, cost = 0, pay_type = pay_type_id, pay_date = trip_receipt_edit.pay_date,
        cassir = case when pay_type_id is null then null
                      else edited_cashier((stored ->> 'pay_type')::integer, (stored ->> 'cassir')::integer,
                                          pay_type_id) end
    where r.id = receipt_id
    returning r.xmin into written;
    return written;
end;
$$;

create function trip_receipt_delete(key uuid, receipt_id integer) returns void
language sql security definer set search_path = public, pg_temp as $$
    select receipt_deleted(key, 'public.transport_services_receipts', receipt_id);
$$;

create function trip_receipt_return(key uuid, receipt_id integer) returns integer
language sql security definer set search_path = public, pg_temp as $$
    select receipt_return_of(key, 'public.transport_services_receipts', receipt_id, array['external_id']);
$$;

-- Stays -----------------------------------------------------------------------

-- A stay names a room and a rate, and ends after it starts, within a hundred
-- years (its sum is kept in ten digits of roubles). Its sum is the server's
-- (accommodation_price, 70_triggers.sql).
create function require_stay(room integer, rate integer, dat_in timestamp, dat_out timestamp) returns void
language plpgsql stable set search_path = public, pg_temp as $$
begin
    if room is null or not exists (select 1 from rooms r where r.id = room) then
        perform refuse('Номер должен быть выбран!');
    end if;
    if rate is null or not exists (select 1 from rates r where r.id = rate) then
        perform refuse('Тариф должен быть выбран!');
    end if;
    if dat_in is null or dat_out is null or not isfinite(dat_in) or not isfinite(dat_out) or dat_out < dat_in then
        perform refuse('Дата заезда должна быть раньше даты выезда!');
    end if;
    if dat_out > dat_in + interval '100 years' then
        perform refuse('Проживание не может быть длиннее 100 лет!');
    end if;
    perform require_reported('Дата заезда', dat_in);
    perform require_reported('Дата выезда', dat_out);
end;
$$;

-- A stay's rate is one of its room's, in force on the check-in (its dates read
-- as the stay dialog reads them), as the dialog offers them; an edit keeps the
-- stored rate of the stored room, though it has gone out of force since.
create function require_rate_of_room(room integer, rate integer, dat_in timestamp) returns void
language plpgsql stable set search_path = public, pg_temp as $$
begin
    if not exists (select 1 from rate_room_mappings m where m.room_id = room and m.rate_id = rate) then
        perform refuse('Этот тариф не назначен этому номеру!');
    end if;
    if not exists (select 1 from rates r where r.id = rate and r.start_date <= dat_in and r.end_date >= dat_in) then
        perform refuse('Этот тариф не действует на дату заезда!');
    end if;
end;
$$;

create function stay_add(key uuid, person_id integer, room integer, dat_in timestamp, dat_out timestamp,
                         rate integer) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    made integer;
begin
    perform check_write_right(array['ph_person']);
    if not write_key_fresh(key, 'stay_add', jsonb_build_array(person_id, room, dat_in, dat_out, rate)) then
        return write_key_result(key);
    end if;
    perform require_person(person_id);
    perform require_stay(room, rate, dat_in, dat_out);
    perform require_rate_of_room(room, rate, dat_in);
    insert into accommodation (whom, room, dat_in, dat_out, rate, adm)
    values (person_id, room, dat_in, dat_out, rate, row_writer())
    returning id into made;
    perform settle_write_key(key, made);
    return made;
end;
$$;

-- The stay's new version; none when it changed or went since the user saw it.
-- Its person and registrar stay.
create function stay_edit(key uuid, stay_id integer, version xid, room integer, dat_in timestamp,
                          dat_out timestamp, rate integer) returns xid
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    written xid;
begin
    perform check_write_right(array['ph_person']);
    if not write_key_fresh(key, 'stay_edit', jsonb_build_array(stay_id, version, room, dat_in, dat_out, rate)) then
        return row_version('public.accommodation', stay_id);
    end if;
    if versioned_row('public.accommodation', stay_id, version) is null then
        return null;
    end if;
    perform require_stay(room, rate, dat_in, dat_out);
    if not exists (select 1 from accommodation a where a.id = stay_id and a.room = stay_edit.room
                   and a.rate = stay_edit.rate) then
        perform require_rate_of_room(room, rate, dat_in);
    end if;
    update accommodation a
    set room = stay_edit.room, dat_in = stay_edit.dat_in, dat_out = stay_edit.dat_out, rate = stay_edit.rate
    where a.id = stay_id
    returning a.xmin into written;
    return written;
end;
$$;

create function stay_delete(key uuid, stay_id integer) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform check_write_right(array['ph_person']);
    if write_key_fresh(key, 'stay_delete', jsonb_build_array(stay_id)) then
        delete from accommodation a where a.id = stay_id;
    end if;
end;
$$;

-- Re-pricing: the stays of a rate or of a formula's rates take the sums their
-- rate and formula now give, after a change of the rate's costs or of the
-- formula's periods (made in the same transaction). One journal entry tells
-- which rate or formula, how many stays, and their total before and after;
-- the stays' own entries are not repeated for a sum alone (95_journal.sql).
create function stays_repriced(rate_ids integer[], subject text) returns integer
language plpgsql set search_path = public, pg_temp as $$
declare
    counted integer;
    changed integer;
    before numeric;
    after numeric;
begin
    with priced as (
        select a.id, a.summ as before, calc_accommodation_summ(a.*) as after
        from accommodation a where a.rate = any(rate_ids)
    ), written as (
        update accommodation a set summ = p.after
        from priced p where a.id = p.id and a.summ is distinct from p.after
        returning 1
    )
    select count(*), coalesce(sum(p.before), 0), coalesce(sum(p.after), 0), (select count(*) from written)
      into counted, before, after, changed
    from priced p;
    if changed > 0 then
        insert into audit (date, who, wher, what)
        values (now(), row_writer(), 'accommodation',
                format('Пересчитаны суммы проживаний (%s): проживаний %s, изменено %s; сумма до %s, после %s',
                       subject, counted, changed, money_text(before), money_text(after)));
    end if;
    return changed;
end;
$$;

-- The stays of one rate, or of the rates of one formula, re-priced.
create function rate_stays_repriced(rate_id integer) returns integer
language sql set search_path = public, pg_temp as $$
    select stays_repriced(array[rate_id],
                          format('тариф %s «%s»', rate_id, (select r.name from rates r where r.id = rate_id)));
$$;

create function formula_stays_repriced(formula_id integer) returns integer
language sql set search_path = public, pg_temp as $$
    select stays_repriced(array(select r.id from rates r where r.formula = formula_id),
                          format('расчётная формула %s «%s»', formula_id,
                                 (select f.name from checkout_formulas f where f.id = formula_id)));
$$;

-- The re-pricing asked for by itself: the server re-prices on every change
-- (below), so it finds every sum as its rate gives it and changes none, unless
-- the sums were written otherwise (by the database's owner).
create function reprice_rate_stays(key uuid, rate_id integer) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform check_write_right(array['rates']);
    if not write_key_fresh(key, 'reprice_rate_stays', jsonb_build_array(rate_id)) then
        return 0;
    end if;
    return rate_stays_repriced(rate_id);
end;
$$;

create function reprice_formula_stays(key uuid, formula_id integer) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform check_write_right(array['count_hour']);
    if not write_key_fresh(key, 'reprice_formula_stays', jsonb_build_array(formula_id)) then
        return 0;
    end if;
    return formula_stays_repriced(formula_id);
end;
$$;

-- A stay's sum is its rate's at every commit: a change of a rate's costs or
-- formula, or of a formula's periods, re-prices the stays it reaches in the
-- same statement, whoever sends it and whether or not the re-pricing above is
-- asked for; one journal entry for each rate or formula re-priced. It runs once
-- the terms are kept: after the row triggers of rates (rate_terms_follow; a
-- statement's row triggers fire before its statement triggers), and after
-- checkout_terms_follow of the periods (triggers of one kind fire in the order
-- of their names). A stay being written meanwhile holds its rate's terms until
-- it is stored (accommodation_price), so the re-pricing waits for it and counts it.
create function rate_stays_follow() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform rate_stays_repriced(n.id)
    from new_rows n join old_rows o on o.id = n.id
    where (n.cost, n.cost_hour, n.formula) is distinct from (o.cost, o.cost_hour, o.formula)
    order by n.id;
    return null;
end;
$$;

create trigger rates_stays_repriced after update on rates referencing old table as old_rows new table as new_rows
    for each statement execute function rate_stays_follow();

create function formula_stays_follow() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    formulas integer[];
begin
    if tg_op = 'INSERT' then
        formulas := array(select n.formula from new_rows n);
    elsif tg_op = 'DELETE' then
        formulas := array(select o.formula from old_rows o);
    else
        formulas := array(select w.formula
                          from new_rows n join old_rows o on o.id = n.id
                          cross join lateral (values (n.formula), (o.formula)) w(formula)
                          where (n.formula, n.start, n."end", n.type) is distinct from (o.formula, o.start, o."end", o.type));
    end if;
    perform formula_stays_repriced(f.id) from checkout_formulas f where f.id = any(formulas) order by f.id;
    return null;
end;
$$;

create trigger checkout_terms_follow_stays_insert after insert on checkout_formulas_periods
    referencing new table as new_rows for each statement execute function formula_stays_follow();
create trigger checkout_terms_follow_stays_update after update on checkout_formulas_periods
    referencing old table as old_rows new table as new_rows for each statement execute function formula_stays_follow();
create trigger checkout_terms_follow_stays_delete after delete on checkout_formulas_periods
    referencing old table as old_rows for each statement execute function formula_stays_follow();
